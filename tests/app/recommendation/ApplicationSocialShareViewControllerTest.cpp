/*
 * Tests the social-share screen built over the magnetometer bundle. The fixture passes it a
 * Services bundle: service shares go to a recording lambda, mail goes through a MailComposer,
 * pages go through a UrlOpener, and both of those run recorded desktop programs via a launcher
 * that reports on the fixture's run loop. A test builds a screen, picks a row with choose, and may
 * wait on the loop for a hand-off to finish. It then checks the rows, the alert, the table's
 * selection and the usage events that events() reads back from the analytics file. The selection
 * stays while a hand-off or alert is pending and clears when it ends.
 */
#include "app/recommendation/ApplicationSocialShareViewController.h"

#include "platform/analytics/AnalyticsClient.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/LocalizedStringLookup.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ChoicePanel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/RecordingDesktopPrograms.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using platform::ui::IndexPath;
using Role = ApplicationSocialShareViewController::Role;

namespace {

// This relies on adjacent string-literal concatenation, so the build must define
// VORLUND_BUNDLES_DIR as a string literal.
const std::filesystem::path productBundle = VORLUND_BUNDLES_DIR "/magnetometer";

// The screen in a window over the magnetometer bundle, in English; hand-offs go to recording
// stand-ins of xdg-email and xdg-open, usage events to an analytics file of the test's own.
class ApplicationSocialShareViewControllerTest : public ::testing::Test {
protected:
    // The defaults give a 7.0 system with no services, so the rows are only AppStore at 0 and
    // Email at 1, as the first test's table shows.
    std::shared_ptr<ApplicationSocialShareViewController>
    makeScreen(std::string version = "7.0", std::set<std::string> services = {}) {
        // The hooks are filled by position, so their order here must match the order of the
        // Services members.
        ApplicationSocialShareViewController::Services made{
            &bundle,
            [version] { return version; },
            [services](const std::string &service) { return services.contains(service); },
            [this](const std::string &service, const std::string &text, const std::string &url,
                   std::function<void(bool)> finished) {
                // One string per share lets a test compare service, text and URL in one check, or
                // split off the service at the first '|'.
                shares.push_back(service + "|" + text + "|" + url);
                // The completion is kept unanswered so a test decides when the share ends and
                // whether it succeeded; a later share replaces it.
                finishShare = std::move(finished);
            },
            platform::MailComposer::canSendMail,
            [this](const platform::MailMessage &message, std::function<void(bool)> finished) {
                // Mail runs through the fixture's composer, so it reaches the recorded xdg-email
                // and reports back on the loop.
                mailer.compose(message, std::move(finished));
            },
            [this](const std::string &url, std::function<void(bool)> finished) {
                opener.open(url, std::move(finished));
            },
            [this] { return tracker; }};
        auto screen = std::make_shared<ApplicationSocialShareViewController>(made);
        // The screen becomes the window's root and is laid out, so its table can be queried as
        // soon as makeScreen returns.
        window.setRootViewController(screen);
        window.rootView()->layoutIfNeeded();
        return screen;
    }

    // The rows' displayed texts.
    static std::vector<std::string> texts(ApplicationSocialShareViewController &screen) {
        std::vector<std::string> shown;
        platform::ui::TableView &table = screen.tableView();
        for (int row = 0; row < screen.numberOfRowsInSection(table, 0); ++row) {
            shown.push_back(screen.cellForRowAtIndexPath(table, {0, row})->textLabel().text());
        }
        return shown;
    }

    // The row is selected before the delegate call as a tap would leave it, so tests can see when
    // the screen clears the selection.
    static void choose(ApplicationSocialShareViewController &screen, int row) {
        screen.tableView().selectRowAtIndexPath(IndexPath{0, row}, false,
                                                platform::ui::TableViewScrollPosition::none);
        screen.didSelectRowAtIndexPath(screen.tableView(), {0, row});
    }

    // The usage events written, as "<label> <value>".
    std::vector<std::string> events() {
        // Flushing first puts every buffered event in the file before it is read.
        analytics.flush();
        std::vector<std::string> found;
        std::ifstream file(analytics.file());
        for (std::string line; std::getline(file, line);) {
            const auto field = [&line](const std::string &name) {
                // The value starts after the name plus its two quotes and colon, hence the 3, and
                // ends at the next comma or closing brace; in {"label":"Share Email","value":1}
                // the label field is "Share Email" with its quotes and the value field is 1.
                const std::size_t start = line.find("\"" + name + "\":") + name.size() + 3;
                return line.substr(start, line.find_first_of(",}", start) - start);
            };
            // Every event line must carry this category and action; only the label and value vary.
            EXPECT_NE(line.find("\"category\":\"Application iOS\""), std::string::npos) << line;
            EXPECT_NE(line.find("\"action\":\"Social Share\""), std::string::npos) << line;
            std::string label = field("label");
            // The label keeps its quotes, which are cut off here, giving "Share Email 1".
            found.push_back(label.substr(1, label.size() - 2) + " " + field("value"));
        }
        return found;
    }

    // This runs the loop until the condition holds, with 20 as the limit passed to runUntil; tests
    // assert the result so that a hand-off that never reports fails.
    bool waitFor(const std::function<bool()> &condition) { return loop.runUntil(condition, 20); }

    // The members are built in order: programs use the folder, the launcher posts to the loop, the
    // mailer and opener use the launcher, and the tracker lives inside analytics.
    testsupport::TemporaryFolder folder;
    // English texts, so the row, footer and alert strings compare as written.
    testsupport::ScopedEnvironment environment{{"LANGUAGE", "en"}, {"LANG", "C"}};
    testsupport::RecordingDesktopPrograms programs{folder.path()};
    platform::RunLoop loop;
    // Hand-offs report on the loop; the launcher waits for its programs before it goes.
    platform::ProcessLauncher launcher{
        [this](std::function<void()> block) { loop.post(std::move(block)); }};
    platform::MailComposer mailer{launcher, folder.path() / "cache"};
    platform::UrlOpener opener{launcher};
    platform::Bundle bundle{productBundle};
    platform::AnalyticsClient analytics{folder.path() / "analytics.jsonl"};
    // This points into analytics, which is declared before it and so outlives every use.
    platform::AnalyticsTracker *tracker = &analytics.trackerWithTrackingId("UA-test");
    platform::ui::Window window{{320, 480}, 1, nullptr};
    std::vector<std::string> shares;
    std::function<void(bool)> finishShare;
};

// With 5.1 no service row appears even when both are available; on 7.0 Twitter comes before
// Facebook.
TEST_F(ApplicationSocialShareViewControllerTest, RowsFollowTheSystemVersionAndTheServices) {
    struct Case {
        const char *version;
        std::set<std::string> services;
        std::vector<std::string> rows;
    } cases[] = {
        {"5.1", {"facebook", "twitter"}, {"AppStore", "Email"}},
        {"7.0", {}, {"AppStore", "Email"}},
        {"7.0", {"facebook"}, {"AppStore", "Email", "Facebook"}},
        {"7.0", {"twitter"}, {"AppStore", "Email", "Twitter"}},
        {"7.0", {"facebook", "twitter"}, {"AppStore", "Email", "Twitter", "Facebook"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " with " + std::to_string(c.services.size()));
        auto screen = makeScreen(c.version, c.services);
        EXPECT_EQ(texts(*screen), c.rows);
        EXPECT_EQ(screen->titleForFooterInSection(screen->tableView(), 0),
                  "Tell others about this application");
    }
}

// The store row hands its page to xdg-open and records no usage event, even once the hand-off has
// finished.
TEST_F(ApplicationSocialShareViewControllerTest, TheStoreRowOpensTheStorePageAndCountsNothing) {
    auto screen = makeScreen();
    choose(*screen, 0);
    ASSERT_TRUE(waitFor([&] { return programs.ran("xdg-open"); }));
    EXPECT_EQ(programs.recorded("xdg-open"),
              std::vector<std::string>{"http://apps.store.example/app/id100000001"});
    EXPECT_FALSE(screen->tableView().indexPathForSelectedRow());
    EXPECT_TRUE(events().empty());
}

// The mail row counts value 0 when chosen and value 1 once the mail program took the message.
TEST_F(ApplicationSocialShareViewControllerTest, AMailHandedOverIsCountedTwice) {
    auto screen = makeScreen();
    choose(*screen, 1);
    // The cleared selection marks the end of the mail hand-off.
    ASSERT_TRUE(waitFor([&] { return !screen->tableView().indexPathForSelectedRow(); }));
    const std::string page = "http://apps.store.example/app/id100000001";
    // The mail program gets the template's text, not its HTML.
    EXPECT_EQ(programs.recorded("xdg-email"),
              (std::vector<std::string>{"--utf8", "--subject", "The field instrument", "--body",
                                        "Hi\n\ntry out this app in the App Store <" + page +
                                            ">:\n\n" + page + "\n\nBest regards"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"Share Email 0", "Share Email 1"}));
}

// xdg-email or xdg-open is there but finds no program for the mail or the page: the user is
// told with the alert for a missing program, and the mail counts once.
TEST_F(ApplicationSocialShareViewControllerTest, AHandOffTheDesktopRefusedShowsAnAlert) {
    // Every recorded program now exits with status 3, which xdg-utils programs use when no tool
    // could be found.
    programs.setExitStatus("3");
    const struct {
        int row;
        const char *title;
        std::vector<std::string> events;
    } cases[] = {
        // The usage events add up over the cases.
        {0, "Browser not configured", {}},
        {1, "Mail not configured", {"Share Email 0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = makeScreen();
        choose(*screen, c.row);
        ASSERT_TRUE(waitFor([&] { return screen->currentAlert() != nullptr; }));
        EXPECT_EQ(screen->currentAlert()->title(), c.title);
        EXPECT_TRUE(screen->currentAlert()->isVisible());
        EXPECT_EQ(events(), c.events);
        // Dismissing the alert is what clears the row's selection.
        screen->currentAlert()->dismissWithClickedButtonIndex(0);
        EXPECT_FALSE(screen->tableView().indexPathForSelectedRow());
    }
}

TEST_F(ApplicationSocialShareViewControllerTest, WithoutAMailProgramAnAlertSaysSo) {
    // A second recorder offering only xdg-open leaves the screen with no mail program, and the
    // alert then comes at once, without running the loop.
    testsupport::RecordingDesktopPrograms onlyOpen(folder.path() / "no-mail", {"xdg-open"}, false);
    auto screen = makeScreen();
    choose(*screen, 1);
    platform::ui::AlertView *alert = screen->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->title(), "Mail not configured");
    // Worded for the desktop, as the alert for a missing browser is.
    EXPECT_EQ(alert->message(), "This device has no program for email. Please set up an email "
                                "program of the desktop and try again.");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "OK");
    // The row stays selected while the alert is up.
    EXPECT_TRUE(screen->tableView().indexPathForSelectedRow());

    alert->dismissWithClickedButtonIndex(0);
    EXPECT_FALSE(screen->tableView().indexPathForSelectedRow());
    // The choice still counts once even though no mail was handed over.
    EXPECT_EQ(events(), std::vector<std::string>{"Share Email 0"});
}

// A share counts value 0 on choosing; value 1 follows only if its completion reports success.
TEST_F(ApplicationSocialShareViewControllerTest, SharesAreCountedOnceMoreOnlyWhenDone) {
    struct Case {
        int row;
        bool done;
        std::string service;
        std::vector<std::string> events;
    } cases[] = {
        {2, false, "twitter", {"Share Twitter 0"}},
        {3, true, "facebook", {"Share Facebook 0", "Share Facebook 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service);
        // The analytics file and the shares are reset, so each case sees only its own events.
        std::filesystem::remove(analytics.file());
        shares.clear();
        auto screen = makeScreen("7.0", {"facebook", "twitter"});
        choose(*screen, c.row);
        ASSERT_EQ(shares,
                  std::vector<std::string>{c.service + "|\u2665 The field instrument|http://"
                                                       "apps.store.example/app/id100000001"});
        EXPECT_TRUE(screen->tableView().indexPathForSelectedRow());
        // The completion is emptied before it is called, so it runs once and the fixture keeps no
        // copy.
        std::exchange(finishShare, {})(c.done);
        EXPECT_FALSE(screen->tableView().indexPathForSelectedRow());
        EXPECT_EQ(events(), c.events);
    }
}

// A user translation that gives every row one text.
class SameTextForEveryRow : public platform::LocalizedStringLookup {
public:
    // The four row keys all get "Share"; any other key falls back to the bundle's own lookup.
    std::string localizedString(const platform::Bundle &bundle, std::string_view key,
                                std::string_view value, std::string_view table) const override {
        for (const char *row : {"AppStore", "Email", "Twitter", "Facebook"}) {
            if (key == row) {
                return "Share";
            }
        }
        return bundle.bundleLocalizedString(key, value, table);
    }
};

// With every row showing "Share", choosing rows 3 and 2 must still start Facebook and Twitter, so
// the controller acts on rows() and not on the texts.
TEST_F(ApplicationSocialShareViewControllerTest, RowsWithEqualTextsStillActByTheirRole) {
    // Static, so the object outlives the global lookup that points at it.
    static const SameTextForEveryRow lookup;
    platform::Bundle::setStringLookup(&lookup);
    auto screen = makeScreen("7.0", {"facebook", "twitter"});
    EXPECT_EQ(texts(*screen), (std::vector<std::string>(4, "Share")));
    EXPECT_EQ(screen->rows(),
              (std::vector<Role>{Role::appStore, Role::email, Role::twitter, Role::facebook}));
    choose(*screen, 3);
    choose(*screen, 2);
    // The global lookup is reset before the ASSERT below, so a failure there cannot leave it set
    // for later tests.
    platform::Bundle::setStringLookup(nullptr);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].substr(0, shares[0].find('|')), "facebook");
    EXPECT_EQ(shares[1].substr(0, shares[1].find('|')), "twitter");
    EXPECT_FALSE(programs.ran("xdg-open"));
}

} // namespace
