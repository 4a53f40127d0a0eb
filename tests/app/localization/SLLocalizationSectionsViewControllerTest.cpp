// The sections screen in a window without a surface, over the small bundle of
// LocalizationFixture, with the mail hand-off recorded.
#include "app/localization/SLLocalizationSectionsViewController.h"

#include "app/localization/SLLocalizationViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChoicePanel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/localization/LocalizationFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

class SLLocalizationSectionsViewControllerTest : public localizationtest::LocalizationFixture {
protected:
    // Builds a fresh localization and screen on each call, replacing the previous ones. Without
    // canSendMail the hand-off stays empty, and the send row then writes no archive.
    void show(bool canSendMail) {
        localization = load();
        SLLocalizationSectionsViewController::MailHandOff handOff;
        if (canSendMail) {
            // Records the message and answers at once with mailProgramTakesMail, so a test can
            // make the mail program refuse the next send.
            handOff = [this](const platform::MailMessage &message,
                             std::function<void(bool)> finished) {
                mails.push_back(message);
                finished(mailProgramTakesMail);
            };
        }
        // The clock is fixed, so the archive name is the same on every run. Archives go under the
        // temporary folder's cache.
        screen = std::make_shared<SLLocalizationSectionsViewController>(
            SLLocalizationSectionsViewController::Services{*localization, mainBundle.get(), center,
                                                           folder.path() / "cache", handOff,
                                                           [] { return std::time_t(1797122730); }});
        navigation = std::make_shared<NavigationController>(screen);
        window.setRootViewController(navigation);
        // Lays out the window and then the table, so cells exist before tests query them.
        window.rootView()->layoutIfNeeded();
        screen->tableView().layoutIfNeeded();
    }
    // Clears the root, so the window lets go of the navigation and the screen before the next test
    // builds new ones.
    void TearDown() override { window.setRootViewController(nullptr); }

    // Calls the table delegate method directly, as a tap on the row would.
    void select(int section, int row) {
        screen->didSelectRowAtIndexPath(screen->tableView(), IndexPath{section, row});
    }

    std::unique_ptr<SLLocalization> localization;
    std::shared_ptr<SLLocalizationSectionsViewController> screen;
    std::shared_ptr<NavigationController> navigation;
    std::vector<platform::MailMessage> mails;
    bool mailProgramTakesMail = true;
    // A window without a surface: layout and touches work without any drawing.
    Window window{{320, 480}, 1, nullptr};
};

TEST_F(SLLocalizationSectionsViewControllerTest, ListsTheSectionsAndTheTwoButtons) {
    show(true);
    TableView &table = screen->tableView();
    EXPECT_EQ(screen->title(), "Lokalisierung"); // Settings.bundle's Root table, in German
    // Three sections: the bundle's sections, the send row, and the delete row.
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    // Row 1 is the second entry of the fixture's Info.plist, titled Settings.
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath{0, 1})->textLabel().text(), "Settings");
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath{0, 1})->accessoryType(),
              TableViewCell::Accessory::disclosureIndicator);
    EXPECT_EQ(screen->titleForHeaderInSection(table, 0), "Localization Sections");
    EXPECT_EQ(screen->titleForFooterInSection(table, 1),
              "If you send us your localization we can incorporate the change with a next update "
              "to all users. ");
    EXPECT_EQ(screen->titleForFooterInSection(table, 2), std::nullopt);
    const auto send = table.cellForRowAtIndexPath(IndexPath{1, 0});
    EXPECT_EQ(send->textLabel().text(), "Send Your Localization");
    // Colour components run from 0 to 1, so 140 / 255 is a dark green. The delete row below uses
    // 200 / 255 for red.
    EXPECT_EQ(send->backgroundColour(), (Colour{0, 140 / 255.0f, 0, 1}));
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath{2, 0})->backgroundColour(),
              (Colour{200 / 255.0f, 0, 0, 1}));
}

TEST_F(SLLocalizationSectionsViewControllerTest, ASectionRowOpensItsEditor) {
    show(true);
    select(0, 1);
    auto *editor = dynamic_cast<SLLocalizationViewController *>(navigation->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editor().section(), "Settings.bundle/Root");
}

TEST_F(SLLocalizationSectionsViewControllerTest, SendHandsTheArchiveOffOnlyWhenMailCanBeSent) {
    // Written before show, so the archive has an entry to hold.
    localizationtest::writeDictionary(documents / "user_de_Strings.plist", {{"beta", "x"}});
    show(false);
    select(1, 0);
    // Without a hand-off nothing is archived, so the cache folder is never created.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache"));

    show(true);
    select(1, 0);
    ASSERT_EQ(mails.size(), 1u);
    ASSERT_TRUE(mails[0].attachment);
    // The fixture's Info.plist holds no application name, so the subject has an empty name between
    // "for" and the language.
    EXPECT_EQ(mails[0].subject, "Localization for  (de)");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "cache" / mails[0].attachment->fileName));
    // A hand-off the mail program accepted shows no alert.
    EXPECT_EQ(screen->currentAlert(), nullptr);

    // xdg-email is there, but no mail program took the mail.
    mailProgramTakesMail = false;
    select(1, 0);
    ASSERT_NE(screen->currentAlert(), nullptr);
    EXPECT_EQ(screen->currentAlert()->title(), "Mail not configured");
    // A shown alert keeps itself until dismissed.
    screen->currentAlert()->dismissWithClickedButtonIndex(0);
}

TEST_F(SLLocalizationSectionsViewControllerTest, TheDeleteSheetRemovesEveryUserFileOrNothing) {
    show(true);
    localization->setUserLocalization({{"beta", "x"}}, "./Strings");
    int coldStarts = 0;
    center.addObserver(SLLocalization::enableColdStartNotification,
                       [&](const platform::Notification &) { ++coldStarts; });
    // Taps a button of the visible sheet by touching its centre, began and then ended 0.1 later,
    // as a finger would.
    const auto tap = [&](ChoicePanel::Role role) {
        ActionSheet *sheet = screen->currentActionSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        // Lays out the window first, so the buttons' frames are final before their centres are
        // read.
        window.rootView()->layoutIfNeeded();
        // Destructive first, cancel last.
        const auto &buttons = sheet->panel()->buttons();
        const Point centre =
            (role == ChoicePanel::Role::destructive ? buttons.front() : buttons.back())
                ->frameInWindow()
                .centre();
        window.handleTouches(Touch::Phase::began, {{1, centre}}, 0);
        window.handleTouches(Touch::Phase::ended, {{1, centre}}, 0.1);
    };

    select(2, 0);
    // Selecting the delete row leaves no row selected.
    EXPECT_EQ(screen->tableView().indexPathForSelectedRow(), std::nullopt);
    // Cancelling closes the sheet, keeps the user file and asks for no cold start.
    tap(ChoicePanel::Role::cancel);
    EXPECT_EQ(screen->currentActionSheet(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(documents / "user_de_Strings.plist"));
    EXPECT_EQ(coldStarts, 0);

    select(2, 0);
    tap(ChoicePanel::Role::destructive);
    EXPECT_FALSE(std::filesystem::exists(documents / "user_de_Strings.plist"));
    // The destructive button removes the user file and posts exactly one cold-start request.
    EXPECT_EQ(coldStarts, 1);
}

} // namespace
