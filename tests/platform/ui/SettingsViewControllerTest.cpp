/*
 * Tests SettingsViewController, which reads plist pages from a settings bundle and shows them as a
 * table. Groups become sections and their titles are looked up in the bundle's strings. Toggle and
 * multi-value entries edit user defaults, and child panes push either another page or a screen
 * built by name from a ScreenRegistry. The fixture writes the bundle and a defaults file path into
 * a temporary folder, registers one named screen, and logs the object of each setting-changed
 * notification. It puts the controller in a navigation controller on a surfaceless 320 x 480
 * window, which one test swaps for an offscreen window so that it can compare the drawn frame with
 * a reference image.
 */
#include "platform/ui/SettingsViewController.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::Bundle;
using platform::Notification;
using platform::NotificationCenterImpl;
using platform::PlistUserDefaults;

namespace {

// Wraps a body in the plist XML header and root element.
std::string plist(const std::string &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

// A page is a dictionary whose PreferenceSpecifiers array holds the entries in their order.
std::string page(const std::string &entries) {
    return plist("<dict><key>PreferenceSpecifiers</key><array>" + entries + "</array></dict>");
}

// A settings bundle with a general group (a toggle that defaults to on, a multi-value entry of
// two units) and a group of a child pane, a named screen and a screen nobody registered.
void writeSettingsBundle(const std::filesystem::path &folder) {
    // The en.lproj folder has to exist before Root.strings can be written into it.
    std::filesystem::create_directories(folder / "en.lproj");
    // The General group has two rows, the toggle and the units, and the More group has three child
    // panes. This gives the 2 and 3 rows that the first test expects.
    std::ofstream(folder / "Root.plist") << page(R"(
        <dict><key>Type</key><string>PSGroupSpecifier</string>
              <key>Title</key><string>General</string>
              <key>FooterText</key><string>Keeps the display lit while a tab shows.</string></dict>
        <dict><key>Type</key><string>PSToggleSwitchSpecifier</string>
              <key>Title</key><string>Keep screen on</string>
              <key>Key</key><string>a65b72d5a56ac67d</string>
              <key>DefaultValue</key><true/></dict>
        <dict><key>Type</key><string>PSMultiValueSpecifier</string>
              <key>Title</key><string>Units</string>
              <key>Key</key><string>units</string>
              <key>DefaultValue</key><integer>0</integer>
              <key>Titles</key><array><string>Metric</string><string>Imperial</string></array>
              <key>Values</key><array><integer>0</integer><integer>1</integer></array></dict>
        <dict><key>Type</key><string>PSGroupSpecifier</string>
              <key>Title</key><string>More</string></dict>
        <dict><key>Type</key><string>PSChildPaneSpecifier</string>
              <key>Title</key><string>Advanced</string>
              <key>File</key><string>Advanced</string></dict>
        <dict><key>Type</key><string>PSChildPaneSpecifier</string>
              <key>Title</key><string>Localization</string>
              <key>ScreenClass</key><string>SLLocalizationSectionsViewController</string></dict>
        <dict><key>Type</key><string>PSChildPaneSpecifier</string>
              <key>Title</key><string>Broken</string>
              <key>ScreenClass</key><string>NoSuchScreen</string></dict>)");
    // The page that the Advanced child pane names in its File entry.
    std::ofstream(folder / "Advanced.plist") << page(R"(
        <dict><key>Type</key><string>PSToggleSwitchSpecifier</string>
              <key>Title</key><string>Debug</string>
              <key>Key</key><string>debug</string>
              <key>DefaultValue</key><false/></dict>)");
    // Titles are looked up by their own text: "General" and "Imperial" come back translated, and
    // every other title stays as written.
    std::ofstream(folder / "en.lproj" / "Root.strings")
        << plist("<dict><key>General</key><string>General Settings</string>"
                 "<key>Imperial</key><string>Imperial units</string></dict>");
}

// The settings screen in a navigation controller filling a 320 x 480 window, over user
// defaults in a temporary folder; every "kAppSettingChanged" is logged with its object.
class SettingsViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeSettingsBundle(_folder.path() / "Settings.bundle");
        _bundle = std::make_shared<Bundle>(_folder.path() / "Settings.bundle");
        _defaults = std::make_unique<PlistUserDefaults>(_defaultsFile);
        // The factory counts its calls, so a test can check that the named screen is built exactly
        // once per tap.
        _screens.add("SLLocalizationSectionsViewController", [this] {
            ++_screensMade;
            return std::make_shared<ViewController>();
        });
        // The ID is kept so that TearDown can remove the observer.
        _observer = _notifications.addObserver(
            SettingsViewController::settingChangedNotification,
            [this](const Notification &notification) { _posted.push_back(notification.object); });
        // Services holds raw pointers to the defaults, the notification centre and the registry.
        // Those members are declared before _settings, so they are destroyed after it.
        _settings = std::make_shared<SettingsViewController>(
            SettingsViewController::Services{_bundle, _defaults.get(), &_notifications, &_screens});
        _settings->setTitle("Settings");
        _navigation = std::make_shared<NavigationController>(_settings);
        // A window with no surface and scale 1, enough for layout and touches.
        open(std::make_unique<Window>(Size{320, 480}, 1, nullptr));
    }
    void TearDown() override {
        // Detaches the navigation controller before the members it uses are destroyed.
        _window->setRootViewController(nullptr);
        _notifications.removeObserver(_observer);
    }

    // Replaces the window. The old window lets go of the navigation controller first, so only one
    // window shows it at a time.
    void open(std::unique_ptr<Window> window) {
        if (_window) {
            _window->setRootViewController(nullptr);
        }
        _window = std::move(window);
        _window->setRootViewController(_navigation);
        _window->rootView()->layoutIfNeeded();
    }

    TableView &table() { return _settings->tableView(); }
    // Layout comes first, so the row's cell exists before it is asked for.
    std::shared_ptr<TableViewCell> cell(IndexPath path) {
        _window->rootView()->layoutIfNeeded();
        return table().cellForRowAtIndexPath(path);
    }
    void tap(Point point) {
        // One touch, ID 1, begins at time 0 and ends 0.1 later. The layout after it shows a pushed
        // screen or a changed row.
        _window->handleTouches(Touch::Phase::began, {{1, point}}, 0);
        _window->handleTouches(Touch::Phase::ended, {{1, point}}, 0.1);
        _window->rootView()->layoutIfNeeded();
    }
    void tapRow(IndexPath path) { tap(cell(path)->frameInWindow().centre()); }

    testsupport::TemporaryFolder _folder;
    // The expected titles come from the bundle's en.lproj strings.
    testsupport::ScopedEnvironment _languages{{"LANGUAGE", "en"}, {"LANG", "en_GB.UTF-8"}};
    // The file is only created by the first save; the first test checks that it is not there.
    std::filesystem::path _defaultsFile = _folder.path() / "defaults.plist";
    std::shared_ptr<Bundle> _bundle;
    std::unique_ptr<PlistUserDefaults> _defaults;
    NotificationCenterImpl _notifications;
    std::uint64_t _observer = 0;
    ScreenRegistry _screens;
    int _screensMade = 0;
    std::vector<std::string> _posted;
    std::shared_ptr<SettingsViewController> _settings;
    std::shared_ptr<NavigationController> _navigation;
    std::unique_ptr<Window> _window;
};

// The page's groups become sections with their localised titles; defaults show, but nothing
// is written for them.
TEST_F(SettingsViewControllerTest, ShowsThePageWithDefaultsItDoesNotWrite) {
    ASSERT_EQ(table().numberOfSections(), 2);
    EXPECT_EQ(table().numberOfRowsInSection(0), 2);
    EXPECT_EQ(table().numberOfRowsInSection(1), 3);
    EXPECT_EQ(_settings->titleForHeaderInSection(table(), 0), "General Settings");
    EXPECT_EQ(cell({0, 0})->textLabel().text(), "Keep screen on");
    const auto &controls = cell({0, 0})->contentView()->subviews();
    // The toggle is found as the Switch among the cell's content subviews.
    const auto toggle = std::find_if(controls.begin(), controls.end(), [](const auto &view) {
        return dynamic_cast<Switch *>(view.get()) != nullptr;
    });
    ASSERT_NE(toggle, controls.end());
    // On, from the entry's DefaultValue, even though nothing has been stored.
    EXPECT_TRUE(static_cast<Switch &>(**toggle).isOn());
    EXPECT_FALSE(_defaults->hasObject("a65b72d5a56ac67d"));
    // Showing defaults writes nothing, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(_defaultsFile));
    EXPECT_TRUE(_posted.empty());
}

// A tap on the toggle writes the user-defaults file and then posts the key.
TEST_F(SettingsViewControllerTest, AToggleWritesTheUserDefaultsFileAndPostsTheKey) {
    const Rect row = cell({0, 0})->frameInWindow();
    // 30 points in from the row's right edge, where the switch is.
    tap({row.right() - 30, row.centre().y});
    EXPECT_EQ(_posted, (std::vector<std::string>{"a65b72d5a56ac67d"}));
    PlistUserDefaults onDisk(_defaultsFile);
    ASSERT_TRUE(onDisk.hasObject("a65b72d5a56ac67d"));
    // The toggle defaulted to on, so the tap stores off.
    EXPECT_FALSE(onDisk.boolForKey("a65b72d5a56ac67d"));
    EXPECT_FALSE(onDisk.hasObject("units")) << "an untouched default is not written";
}

// A change whose save fails (a folder has taken the file's place since the start, as a full disk
// fails every save) holds for the session all the same: the key is posted, so that the program
// acts on it, and the switch shows it. The store tells the failure once for both taps.
TEST_F(SettingsViewControllerTest, AChangeThatCannotBeSavedHoldsAndIsPosted) {
    // A folder at the file's path makes every save fail.
    std::filesystem::create_directory(_defaultsFile);
    std::vector<std::string> lines;
    // Collects the log lines until the previous observer is put back after the second tap.
    const platform::LogObserver previous = platform::setLogObserver(
        [&lines](platform::LogLevel, const std::string &line) { lines.push_back(line); });
    const Rect row = cell({0, 0})->frameInWindow();
    tap({row.right() - 30, row.centre().y});
    EXPECT_EQ(_posted, (std::vector<std::string>{"a65b72d5a56ac67d"}));
    // The store keeps the new value in memory although the save failed.
    EXPECT_FALSE(_defaults->boolForKey("a65b72d5a56ac67d"));
    tap({row.right() - 30, row.centre().y});
    platform::setLogObserver(previous);
    EXPECT_EQ(_posted, (std::vector<std::string>{"a65b72d5a56ac67d", "a65b72d5a56ac67d"}));
    EXPECT_TRUE(_defaults->boolForKey("a65b72d5a56ac67d"));
    const auto &controls = cell({0, 0})->contentView()->subviews();
    const auto toggle = std::find_if(controls.begin(), controls.end(), [](const auto &view) {
        return dynamic_cast<Switch *>(view.get()) != nullptr;
    });
    ASSERT_NE(toggle, controls.end());
    EXPECT_TRUE(static_cast<Switch &>(**toggle).isOn());
    // Two failed saves, but only one line in the log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find("not saved: cannot write " + _defaultsFile.string() + ": Is a directory"),
        std::string::npos)
        << lines[0];
    EXPECT_TRUE(std::filesystem::is_directory(_defaultsFile));
}

TEST_F(SettingsViewControllerTest, AMultiValueChoiceIsWrittenAndGoesBack) {
    // Row 0, 1 is the Units entry; a tap pushes a table of its choices.
    tapRow({0, 1});
    ASSERT_EQ(_navigation->viewControllers().size(), 2u);
    auto *choices = dynamic_cast<TableViewController *>(_navigation->topViewController());
    ASSERT_NE(choices, nullptr);
    choices->tableView().layoutIfNeeded();
    // The choice's title comes back through Root.strings.
    EXPECT_EQ(choices->tableView().cellForRowAtIndexPath({0, 1})->textLabel().text(),
              "Imperial units");
    tap(choices->tableView().cellForRowAtIndexPath({0, 1})->frameInWindow().centre());
    EXPECT_EQ(_posted, (std::vector<std::string>{"units"}));
    // Imperial is the second title, so the second value, 1, is written.
    EXPECT_EQ(PlistUserDefaults(_defaultsFile).integerForKey("units"), 1);
    // Choosing pops the choices table again.
    EXPECT_EQ(_navigation->topViewController(), _settings.get());
}

TEST_F(SettingsViewControllerTest, AChildPaneAndANamedScreenArePushedAnUnknownNameLogs) {
    // Row 1, 0 is the Advanced child pane; its page opens in a new SettingsViewController titled
    // from the entry.
    tapRow({1, 0});
    auto *child = dynamic_cast<SettingsViewController *>(_navigation->topViewController());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->title(), "Advanced");
    child->tableView().layoutIfNeeded();
    EXPECT_EQ(child->tableView().cellForRowAtIndexPath({0, 0})->textLabel().text(), "Debug");
    _navigation->popViewController(false);

    // The Localization entry builds the registered screen once, and the pushed screen takes the
    // entry's title.
    tapRow({1, 1});
    EXPECT_EQ(_screensMade, 1);
    EXPECT_EQ(_navigation->viewControllers().size(), 2u);
    EXPECT_EQ(_navigation->topViewController()->title(), "Localization");
    _navigation->popViewController(false);

    std::vector<std::string> lines;
    const platform::LogObserver previous = platform::setLogObserver(
        [&lines](platform::LogLevel, const std::string &line) { lines.push_back(line); });
    // NoSuchScreen is not registered, so nothing is pushed and one line naming it is logged.
    tapRow({1, 2});
    platform::setLogObserver(previous);
    EXPECT_EQ(_navigation->viewControllers().size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NoSuchScreen"), std::string::npos) << lines[0];
    // Opening and closing panes changes no setting.
    EXPECT_TRUE(_posted.empty());
}

TEST_F(SettingsViewControllerTest, DrawsTheSettingsScreen) {
    // An offscreen window that can be drawn replaces the surfaceless one through open.
    std::unique_ptr<Window> drawn = testsupport::openOffscreenWindow({320, 480});
    ASSERT_TRUE(drawn);
    open(std::move(drawn));
    const platform::RgbaImage picture = testsupport::drawnFrame(*_window);
    EXPECT_TRUE(testsupport::matchesReference(picture, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "settings-screen.png"));
    // The toggle is on: green at its left end, where the knob would be when off.
    const Rect row = cell({0, 0})->frameInWindow();
    // A sample in the middle of the row, near the switch's left end, where its ground shows while
    // it is on.
    const auto knobSide = picture.pixel(int(row.right() - 15 - 51 + 6), int(row.centre().y));
    EXPECT_TRUE(testsupport::closeTo(knobSide, platform::RgbaImage::Pixel{77, 217, 99, 255}))
        << ::testing::PrintToString(knobSide);
}

} // namespace
