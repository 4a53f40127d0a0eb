// The table editor's screen in a window without a surface, driven by touches and keys, over the
// small bundle of LocalizationFixture: the main table's keys in the editor's order are alpha2,
// beta, englishOnly, Gamma and Alpha:x.
#include "app/localization/SLLocalizationViewController.h"

#include "app/localization/SLLocalizationTableViewCell.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChoicePanel.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/localization/LocalizationFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace platform::ui;
using testing::ElementsAre;
using testing::Pair;

namespace {

class SLLocalizationViewControllerTest : public localizationtest::LocalizationFixture {
protected:
    void SetUp() override {
        localization = load();
        editor = std::make_shared<SLLocalizationViewController>(*localization, center);
        editor->setSection("./Strings");
        window.setRootViewController(std::make_shared<NavigationController>(editor));
        window.rootView()->layoutIfNeeded();
        editor->tableView().layoutIfNeeded();
    }
    void TearDown() override { window.setRootViewController(nullptr); }

    // The key's field, its row scrolled into view first (the table is shorter than its rows).
    TextField &field(int key) {
        editor->tableView().scrollToRowAtIndexPath(IndexPath{key, 0}, TableViewScrollPosition::none,
                                                   false);
        editor->tableView().layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<SLLocalizationTableViewCell>(
            editor->tableView().cellForRowAtIndexPath(IndexPath{key, 0}));
        EXPECT_TRUE(cell) << "no cell on screen for key " << key;
        return cell->textField();
    }

    // The texts of the labels in the view and its subviews.
    static std::vector<std::string> textsIn(const View &view) {
        std::vector<std::string> texts;
        if (const auto *label = dynamic_cast<const Label *>(&view)) {
            texts.push_back(label->text());
        }
        for (const auto &subview : view.subviews()) {
            const std::vector<std::string> below = textsIn(*subview);
            texts.insert(texts.end(), below.begin(), below.end());
        }
        return texts;
    }

    // Leaving the screen as the back button does.
    void leave() {
        editor->beginAppearanceTransition(false, false);
        editor->endAppearanceTransition();
    }

    std::unique_ptr<SLLocalization> localization;
    std::shared_ptr<SLLocalizationViewController> editor;
    // Tall enough to show every key of the section below the navigation bar.
    Window window{{320, 568}, 1, nullptr};
};

TEST_F(SLLocalizationViewControllerTest, TypingTurnsAFieldGreenAndLeavingWritesTheUserFile) {
    EXPECT_EQ(editor->title(), "Texts");
    EXPECT_EQ(editor->tableView().numberOfSections(), 5);
    EXPECT_EQ(field(1).text(), "Beta auf Deutsch");
    EXPECT_EQ(field(1).textColour(), LocalizationEditor::defaultTextColour);

    ASSERT_TRUE(field(1).becomeFirstResponder());
    EXPECT_EQ(editor->tableView().indexPathForSelectedRow(), (IndexPath{1, 0}));
    window.handleText("!");
    EXPECT_EQ(field(1).textColour(), LocalizationEditor::userTextColour);
    EXPECT_EQ(editor->editor().getUserLocalizationValueForKey("beta"), "Beta auf Deutsch!");
    // Nothing is written before the screen has gone.
    EXPECT_FALSE(std::filesystem::exists(documents / "user_de_Strings.plist"));

    leave();
    EXPECT_EQ(window.firstResponder(), nullptr);
    const platform::PropertyListReading written =
        platform::readPropertyListDictionary(documents / "user_de_Strings.plist");
    ASSERT_EQ(written.outcome, platform::PropertyListReading::Outcome::read);
    EXPECT_THAT(platform::propertyListStringEntries(written.root.get()),
                ElementsAre(Pair("beta", "Beta auf Deutsch!")));
}

// The screen still shown when the application leaves the foreground: an edit turns the cold
// start on, which may end the process at the move to the background, so each announcement of a
// move stores the working copy first. Nothing unchanged is written; a file that cannot be
// written is told in an alert over the window, once while it is shown.
TEST_F(SLLocalizationViewControllerTest, LeavingTheForegroundStoresTheEditsOrSaysWhyNot) {
    const std::filesystem::path file = documents / "user_de_Strings.plist";
    const struct {
        const char *move;
        bool documentsBlocked;
    } cases[] = {
        {platform::ui::Application::willResignActiveNotification, false},
        {platform::ApplicationState::didEnterBackgroundNotification, false},
        {platform::ui::Application::willTerminateNotification, false},
        {platform::ui::Application::willResignActiveNotification, true},
    };
    // The alerts' panels over the window.
    const auto alerts = [&] {
        std::vector<ChoicePanel *> panels;
        for (const auto &view : window.rootView()->subviews()) {
            if (auto *panel = dynamic_cast<ChoicePanel *>(view.get())) {
                panels.push_back(panel);
            }
        }
        return panels;
    };
    int edits = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.move) + (c.documentsBlocked ? ", documents blocked" : ""));
        std::filesystem::remove_all(documents);
        if (c.documentsBlocked) {
            std::ofstream(documents) << "a file where the folder should be";
        }
        center.post({c.move, {}, {}});
        EXPECT_FALSE(std::filesystem::is_regular_file(file)) << "nothing changed, nothing stored";

        ASSERT_TRUE(field(1).becomeFirstResponder());
        const std::string typed = std::to_string(++edits);
        window.handleText(typed);
        center.post({c.move, {}, {}});
        center.post({c.move, {}, {}});
        if (c.documentsBlocked) {
            ASSERT_EQ(alerts().size(), 1u) << "one alert for the two failed stores";
            EXPECT_THAT(textsIn(*alerts().front()),
                        testing::Contains("There is a file \"Documents\" where a folder should "
                                          "be.\nMend that, then leave the editor to save your "
                                          "translations again."))
                << "the cause, by the name of what is in the way";
            ASSERT_EQ(alerts().front()->buttons().size(), 1u) << "OK";
            window.rootView()->layoutIfNeeded();
            const Point ok = alerts().front()->buttons().front()->frameInWindow().centre();
            window.handleTouches(Touch::Phase::began, {{1, ok}}, 0);
            window.handleTouches(Touch::Phase::ended, {{1, ok}}, 0.1);
            EXPECT_TRUE(alerts().empty()) << "OK takes the alert away";
            // Room again for the store the editor makes when it leaves at the end.
            std::filesystem::remove(documents);
            continue;
        }
        EXPECT_TRUE(alerts().empty());
        const platform::PropertyListReading written = platform::readPropertyListDictionary(file);
        ASSERT_EQ(written.outcome, platform::PropertyListReading::Outcome::read);
        EXPECT_THAT(platform::propertyListStringEntries(written.root.get()),
                    testing::Contains(Pair("beta", testing::EndsWith(typed))));
        field(1).resignFirstResponder();
    }
}

TEST_F(SLLocalizationViewControllerTest, ReturnMovesToTheNextKeyAndEndsEditingOnTheLast) {
    EXPECT_EQ(field(0).returnKeyType(), TextField::ReturnKeyType::next);
    EXPECT_EQ(field(4).returnKeyType(), TextField::ReturnKeyType::done);
    ASSERT_TRUE(field(3).becomeFirstResponder());
    window.handleKey(Key::enter);
    EXPECT_EQ(window.firstResponder(), &field(4));
    window.handleKey(Key::enter);
    EXPECT_EQ(window.firstResponder(), nullptr);
}

TEST_F(SLLocalizationViewControllerTest, AnEmptiedFieldShowsTheDefaultInBlueAgain) {
    ASSERT_TRUE(field(3).becomeFirstResponder());
    window.handleText("x");
    window.handleKey(Key::cut); // the whole text
    field(3).resignFirstResponder();
    editor->tableView().layoutIfNeeded();
    EXPECT_TRUE(editor->editor().userDictionary().empty());
    EXPECT_EQ(field(3).text(), "Gamma auf Deutsch");
    EXPECT_EQ(field(3).textColour(), LocalizationEditor::defaultTextColour);
}

TEST_F(SLLocalizationViewControllerTest, FieldsOfOthersEditNoKey) {
    // A field of another screen whose tag is a key's index, and the editor's own entry field.
    auto stray = std::make_shared<TextField>(Rect{{0, 400}, {320, 40}});
    stray->setTag(1);
    window.rootView()->addSubview(stray);
    ASSERT_TRUE(stray->becomeFirstResponder());
    window.handleText("stray");
    editor->addLocalization();
    window.handleText("entry");
    EXPECT_TRUE(editor->editor().userDictionary().empty());
    EXPECT_EQ(editor->enterNewLocalizationView().frame().origin.y, 0);
    stray->removeFromSuperview();
}

} // namespace
