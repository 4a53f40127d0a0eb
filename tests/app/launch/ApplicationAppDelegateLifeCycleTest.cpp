// Activation, resignation, the move to the background, termination, the cold start and the
// settings screen, each case a launch in a child process with a tab bar of plain tabs.
#include "app/launch/ApplicationAppDelegate.h"

#include "app/launch/ShellSettings.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/LaunchChild.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using launchtest::Child;
using launchtest::ChildRun;
using launchtest::LaunchFolders;
using launchtest::Results;
using testing::ElementsAre;

namespace {

// Preference identifier that the accelerometer listener is registered under. The settingChanged
// notifications below name it with the same hexadecimal digits as their key text.
constexpr vorlund::MUniqueId accelerometerSource =
    static_cast<vorlund::MUniqueId>(0x98efa5025cf8edc6ull);

// The delegate of a product whose tabs are all in full screen.
class FullScreenTabsDelegate : public ApplicationAppDelegate {
public:
    using ApplicationAppDelegate::ApplicationAppDelegate;

protected:
    // Every view controller reports full screen, so the cold-start test expects a true value to be
    // stored under be4d3df8a84c943b when the window closes.
    std::optional<bool> fullScreenStateOf(platform::ui::ViewController &) const override {
        return true;
    }
};

// Counts what the preference listeners hear, by identifier (0: all of them).
class HeardPreferences : public vorlund::preferences::PreferencesUpdateListener {
public:
    // Indexing the map inserts a count of 0 for an identifier not yet heard, so even reading
    // heard[id] adds an entry. The identifiers check relies on the test reading only one key.
    void preferenceChanged(vorlund::preferences::PreferencesDevice *,
                           const vorlund::MUniqueId &id) override {
        ++heard[id];
    }
    std::map<vorlund::MUniqueId, int> heard;
};

// A window with a tab bar of the given number of tabs (each a navigation controller), kept
// alive for the rest of the child's life.
struct Screen {
    std::unique_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::TabBarController> tabs;
};

// Callers wire up the window, the tab bar and the delegate before applicationDidFinishLaunching.
// The delegate is given only a raw pointer to the window, so the caller must keep the returned
// Screen alive for as long as the delegate may use the window.
Screen showTabs(Child &child, std::size_t count) {
    Screen screen{std::make_unique<platform::ui::Window>(platform::ui::Size{320, 480}, 1, nullptr),
                  std::make_shared<platform::ui::TabBarController>()};
    std::vector<std::shared_ptr<platform::ui::ViewController>> tabs;
    for (std::size_t index = 0; index < count; ++index) {
        tabs.push_back(std::make_shared<platform::ui::NavigationController>(
            std::make_shared<platform::ui::ViewController>()));
    }
    screen.tabs->setViewControllers(tabs);
    screen.window->setRootViewController(screen.tabs);
    child.delegate.setTabBarController(screen.tabs);
    child.delegate.setWindow(screen.window.get());
    return screen;
}

// Each call makes a new IPhoneApplicationContext and returns its preferences device. Listeners are
// added through one call and removed through a later one.
vorlund::MSimpleSharedPointer<vorlund::preferences::PreferencesDevice> preferences() {
    const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context(
        new vorlund::IPhoneApplicationContext);
    return context->getPreferencesDevice();
}

// Parses each analytics line as one JSON object and keeps the paths of the "view" hits, in the
// order they were written. A line that is not JSON makes nlohmann::json::parse throw, which fails
// the test.
std::vector<std::string> pages(const LaunchFolders &folders) {
    std::vector<std::string> found;
    for (const std::string &line : folders.analyticsLines()) {
        const auto hit = nlohmann::json::parse(line);
        if (hit["type"] == "view") {
            found.push_back(hit["path"].get<std::string>());
        }
    }
    return found;
}

// Written and synchronized in the parent before the child starts, so the child finds the text at
// launch. The text need not be a number.
void storeSelectedTab(const LaunchFolders &folders, const std::string &text) {
    platform::PlistUserDefaults defaults(folders.userDefaultsFile());
    defaults.setString("c827b9aa9cd55cf6", text);
    defaults.synchronize();
}

TEST(ApplicationAppDelegateLifeCycleTest, TheOrientationLockDefaultsByIdiomAndIsKept) {
    const struct {
        platform::DeviceIdiom idiom;
        std::optional<bool> stored;
        bool after;
    } cases[] = {{platform::DeviceIdiom::phone, std::nullopt, true},
                 {platform::DeviceIdiom::pad, std::nullopt, false},
                 {platform::DeviceIdiom::phone, false, false},
                 {platform::DeviceIdiom::pad, true, true}};
    // Each case gets its own folders, so a stored lock never carries over into the next launch.
    // Without a stored value a phone defaults to locked and a pad to unlocked, and a stored value
    // survives launch and activation unchanged.
    for (const auto &lock : cases) {
        LaunchFolders folders;
        if (lock.stored) {
            platform::PlistUserDefaults defaults(folders.userDefaultsFile());
            defaults.setBool(ShellDefaultsKeys::orientationLock, *lock.stored);
            defaults.synchronize();
        }
        ChildRun run = folders.run([&lock](Child &child) {
            platform::setDeviceIdiom(lock.idiom);
            child.delegate.applicationDidFinishLaunching(child.application);
            child.delegate.applicationDidBecomeActive(child.application);
        });
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(folders.userDefaults()->boolForKey(ShellDefaultsKeys::orientationLock),
                  lock.after)
            << (lock.idiom == platform::DeviceIdiom::pad ? "pad" : "phone");
    }
}

// The settings screen's orientations: the lock holds a phone upright and a pad in the
// orientation it had shortly after activation; before that, or without the lock, all four.
TEST(ApplicationAppDelegateLifeCycleTest, TheSettingsScreenFollowsTheLock) {
    LaunchFolders folders;
    // All cases share one launched child. Each case sets the idiom, the lock and the initial
    // orientation before the query, so no case depends on the one before it. -1 is the value
    // reported before any orientation is taken, and a locked pad with -1 answers like an unlocked
    // one.
    ChildRun run = folders.run([](Child &child) {
        child.delegate.applicationDidFinishLaunching(child.application);
        const struct {
            const char *name;
            platform::DeviceIdiom idiom;
            bool lock;
            int orientation;
        } cases[] = {{"phone.lock", platform::DeviceIdiom::phone, true, 4},
                     {"phone.free", platform::DeviceIdiom::phone, false, 4},
                     {"pad.free", platform::DeviceIdiom::pad, false, 4},
                     {"pad.lock.none", platform::DeviceIdiom::pad, true, -1},
                     {"pad.lock.landscapeLeft", platform::DeviceIdiom::pad, true, 4},
                     {"pad.lock.portrait", platform::DeviceIdiom::pad, true, 1},
                     {"pad.lock.other", platform::DeviceIdiom::pad, true, 5}};
        for (const auto &settings : cases) {
            platform::setDeviceIdiom(settings.idiom);
            platform::PlistUserDefaults::standard().setBool(ShellDefaultsKeys::orientationLock,
                                                            settings.lock);
            child.delegate.setInitialInterfaceOrientation(settings.orientation);
            child.record(settings.name, child.delegate.settingsSupportedInterfaceOrientations());
        }
    });
    // IsSupersetOf lets the child record more results than the ones listed here.
    EXPECT_THAT(run.results, testing::IsSupersetOf(Results{
                                 {"phone.lock", "2"},
                                 {"phone.free", "30"},
                                 {"pad.free", "30"},
                                 {"pad.lock.none", "30"},
                                 {"pad.lock.landscapeLeft", "16"},
                                 {"pad.lock.portrait", "2"},
                                 {"pad.lock.other", "30"},
                             }));
}

TEST(ApplicationAppDelegateLifeCycleTest,
     TheInitialOrientationIsTakenAFifthOfASecondAfterActivation) {
    LaunchFolders folders;
    ChildRun run = folders.run([](Child &child) {
        // The orientation is recorded 0.1 s and 0.3 s after activation, on either side of the
        // fifth of a second. Moving to the background clears it back to -1.
        const Screen screen = showTabs(child, 2);
        child.delegate.applicationDidFinishLaunching(child.application);
        child.delegate.applicationDidBecomeActive(child.application);
        child.runUntil(0.1);
        child.record("before", child.delegate.initialInterfaceOrientation());
        child.runUntil(0.3);
        child.record("after", child.delegate.initialInterfaceOrientation());
        child.delegate.applicationDidEnterBackground(child.application);
        child.record("background", child.delegate.initialInterfaceOrientation());
    });
    EXPECT_EQ(run.results["before"], "-1");
    EXPECT_EQ(run.results["after"], "1") << "portrait";
    EXPECT_EQ(run.results["background"], "-1");
}

// On a pad the settings button toggles a popover, and closing it announces nothing; on a phone
// the screen is modal, and closing it tells every preference listener that anything may have
// changed.
TEST(ApplicationAppDelegateLifeCycleTest, ClosingTheSettingsScreen) {
    LaunchFolders folders;
    ChildRun run = folders.run([](Child &child) {
        const Screen screen = showTabs(child, 2);
        child.delegate.applicationDidFinishLaunching(child.application);
        child.delegate.applicationDidBecomeActive(child.application);
        // Registered for all identifiers, so its count under 0 is how often every preference was
        // announced as changed.
        const vorlund::MSimpleSharedPointer<HeardPreferences> heard(new HeardPreferences);
        preferences()->addPreferencesUpdateListener(heard);
        platform::ui::BarButtonItem settings;

        platform::setDeviceIdiom(platform::DeviceIdiom::pad);
        // On a pad the first press opens the popover, and the second closes it and leaves no
        // popover controller.
        child.delegate.settingsPressed(settings);
        child.record("pad.open", child.delegate.currentPopoverController() &&
                                     child.delegate.currentPopoverController()->isPopoverVisible());
        child.delegate.settingsPressed(settings);
        child.record("pad.closed", child.delegate.currentPopoverController() == nullptr);
        child.record("pad.heard", heard->heard[0]);

        platform::setDeviceIdiom(platform::DeviceIdiom::phone);
        // On a phone the settings are presented modally over the selected tab, as a navigation
        // controller whose top controller is titled Settings. Tapping its left bar button closes
        // the screen.
        child.delegate.settingsPressed(settings);
        platform::ui::ViewController *presented =
            screen.tabs->selectedViewController()->presentedViewController();
        child.record("phone.presented", presented != nullptr);
        if (presented) {
            auto &navigation = dynamic_cast<platform::ui::NavigationController &>(*presented);
            child.record("phone.title", navigation.topViewController()->title());
            navigation.topViewController()->navigationItem().leftBarButtonItem->tap();
        }
        // The dismissal and its announcement are checked only after the child has run for one
        // second.
        child.runUntil(1);
        child.record("phone.dismissed",
                     screen.tabs->selectedViewController()->presentedViewController() == nullptr);
        child.record("phone.heard", heard->heard[0]);
        preferences()->removePreferencesUpdateListener(heard);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_THAT(run.results, testing::IsSupersetOf(Results{
                                 {"pad.open", "1"},
                                 {"pad.closed", "1"},
                                 {"pad.heard", "0"},
                                 {"phone.presented", "1"},
                                 {"phone.title", "Settings"},
                                 {"phone.dismissed", "1"},
                                 {"phone.heard", "1"},
                             }));
}

// A changed setting reaches the preference listeners through the launch's handler, also after
// the program resigned and became active again, and the common settings follow it. A key that
// names no preference announces nothing, and the common settings follow all the same.
TEST(ApplicationAppDelegateLifeCycleTest, AChangedSettingReachesThePreferenceListeners) {
    LaunchFolders folders;
    ChildRun run = folders.run([](Child &child) {
        child.delegate.applicationDidFinishLaunching(child.application);
        const vorlund::MSimpleSharedPointer<HeardPreferences> heard(new HeardPreferences);
        // Registered for accelerometerSource alone, so heard holds only that identifier's
        // announcements.
        preferences()->addPreferenceListener(accelerometerSource, heard);
        // Each change also switches keep-screen-on, which the common settings apply.
        bool keepScreenOn = false;
        // Each post first flips keep-screen-on in the standard defaults and then posts the change.
        // It records the running count and whether the idle timer now matches the flipped value,
        // so every post checks that the common settings were applied.
        auto post = [&](const char *when, const char *key) {
            keepScreenOn = !keepScreenOn;
            platform::PlistUserDefaults::standard().setBool(ShellDefaultsKeys::keepScreenOn,
                                                            keepScreenOn);
            platform::NotificationCenterImpl::defaultCenter().post(
                {ShellNotifications::settingChanged, key, {}});
            child.record(std::string(when) + ".heard", heard->heard[accelerometerSource]);
            child.record(std::string(when) + ".applied",
                         child.application.isIdleTimerDisabled() == keepScreenOn);
        };
        child.delegate.applicationDidBecomeActive(child.application);
        post("active", "98efa5025cf8edc6");
        // The handler must outlive a resignation: across resignation and reactivation the count
        // goes on to 2 and then to 3.
        child.delegate.applicationWillResignActive(child.application);
        post("resigned", "98efa5025cf8edc6");
        child.delegate.applicationDidBecomeActive(child.application);
        post("again", "98efa5025cf8edc6");
        // A key that names no preference leaves the count at 3, yet the flipped keep-screen-on is
        // still expected to be applied.
        post("badKey", "keep-screen-on");
        // Only accelerometerSource is ever read from the map, so a size of 1 means no other
        // identifier was announced.
        child.record("identifiers", heard->heard.size());
        preferences()->removePreferenceListener(accelerometerSource, heard);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_THAT(run.results, testing::IsSupersetOf(Results{
                                 {"active.heard", "1"},
                                 {"resigned.heard", "2"},
                                 {"again.heard", "3"},
                                 {"badKey.heard", "3"},
                             }));
    for (const char *when : {"active", "resigned", "again", "badKey"}) {
        EXPECT_EQ(run.results[std::string(when) + ".applied"], "1") << when;
    }
    EXPECT_EQ(run.results["identifiers"], "1") << "only the accelerometer source was heard";
}

// The tab of the last session comes back at the first activation, when it is one of the tabs.
TEST(ApplicationAppDelegateLifeCycleTest, TheStoredTabIsRestoredOnce) {
    const struct {
        const char *stored;
        int selected;
        bool logged;
    } cases[] = {{"1", 1, false}, {"2", 0, false}, {"-1", 0, false}, {"abc", 0, true}};
    for (const auto &stored : cases) {
        SCOPED_TRACE(stored.stored);
        LaunchFolders folders;
        storeSelectedTab(folders, stored.stored);
        ChildRun run = folders.run([](Child &child) {
            const Screen screen = showTabs(child, 2);
            child.delegate.applicationDidFinishLaunching(child.application);
            child.delegate.applicationDidBecomeActive(child.application);
            child.record("restored", screen.tabs->selectedIndex());
            // The user moves on; a focus change keeps the tab.
            screen.tabs->setSelectedIndex(1 - screen.tabs->selectedIndex());
            const int chosen = screen.tabs->selectedIndex();
            child.delegate.applicationWillResignActive(child.application);
            child.delegate.applicationDidBecomeActive(child.application);
            child.record("kept", screen.tabs->selectedIndex() == chosen);
            // Termination stores the chosen tab. The parent reads it back as text from the
            // defaults and compares it with the recorded index.
            child.delegate.applicationWillTerminate(child.application);
            child.record("stored", chosen);
        });
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.results["restored"], std::to_string(stored.selected));
        EXPECT_EQ(run.results["kept"], "1");
        // Exactly one log line for the text that is not a number, and none for the out-of-range
        // numbers.
        EXPECT_EQ(run.logStartingWith("stored preference c827b9aa9cd55cf6").size(),
                  stored.logged ? 1u : 0u);
        EXPECT_EQ(folders.userDefaults()->stringForKey("c827b9aa9cd55cf6"), run.results["stored"]);
    }
}

// After the user's translations changed, the process goes on through every move to the
// background and back (on a desktop they are a minimised window), and each stay in the
// foreground sends one "/foreground" before its "/background", however the focus comes and
// goes; the window's close ends it, storing the tab and the full-screen state.
TEST(ApplicationAppDelegateLifeCycleTest, AColdStartOutlivesMovesToTheBackgroundAndPagesPairUp) {
    enum class Move { focusIn, focusOut, background, foreground };
    using enum Move;
    const struct {
        const char *what;
        std::vector<Move> moves;
        std::vector<std::string> pages; // between the launch's and "/terminate"
    } cases[] = {
        {"minimised and restored twice",
         {background, foreground, background, foreground},
         {"/foreground", "/background", "/foreground", "/background", "/foreground"}},
        {"the focus going and coming", {focusOut, focusIn, focusOut, focusIn}, {"/foreground"}},
        // A window manager that restores the window gives it the focus after the move back;
        // without one the focus stays away.
        {"restored without the focus",
         {focusOut, background, foreground, background, foreground, focusIn},
         {"/foreground", "/background", "/foreground", "/background", "/foreground"}},
        {"restored, the focus later",
         {background, focusOut, foreground, focusIn},
         {"/foreground", "/background", "/foreground"}},
    };
    // Each case launches a fresh child whose info carries a tracking identifier, and afterwards
    // reads the pages back from the folders' analytics lines.
    for (const auto &sequence : cases) {
        SCOPED_TRACE(sequence.what);
        LaunchFolders folders;
        folders.writeInfo({{"M_GOOGLE_TRACKING_ID", "UA-LOCAL-1"}});
        ChildRun run = folders.run(
            [&sequence](Child &child) {
                // Three tabs, with the third selected after launch, so the stored index 2 can only
                // have been written at the close.
                const Screen screen = showTabs(child, 3);
                child.delegate.applicationDidFinishLaunching(child.application);
                // The application is given the delegate and launched, so the moves below go
                // through the application instead of calling the delegate directly.
                child.application.setDelegate(&child.delegate);
                child.application.launch();
                screen.tabs->setSelectedIndex(2);
                // The enableColdStart notification is what the coldStart flag is expected to
                // reflect; it is recorded as 1.
                platform::NotificationCenterImpl::defaultCenter().post(
                    {ShellNotifications::enableColdStart, "", {}});
                child.record("coldStart", child.delegate.coldStart());
                for (const Move move : sequence.moves) {
                    switch (move) {
                    case focusIn:
                    case focusOut:
                        // Focus changes on their own send no page: the focus-only case ends with
                        // just its first "/foreground".
                        child.application.setHasFocus(move == focusIn);
                        break;
                    case background:
                        child.application.enterBackground();
                        break;
                    case foreground:
                        child.application.enterForeground();
                        break;
                    }
                }
                // Reaching this line shows that none of the moves ended the process.
                child.record("after", "still running");
                child.application.terminate();
            },
            false,
            [](ApplicationAppDelegate::Services services) {
                return std::make_unique<FullScreenTabsDelegate>(std::move(services));
            });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.results["coldStart"], "1");
        EXPECT_EQ(run.results["after"], "still running");
        // The first page is the launch's and is matched only by its "/launch/" prefix. The
        // remaining pages must equal the case's pages followed by "/terminate".
        std::vector<std::string> expected{sequence.pages};
        expected.push_back("/terminate");
        std::vector<std::string> sent = pages(folders);
        ASSERT_FALSE(sent.empty());
        EXPECT_THAT(sent.front(), testing::StartsWith("/launch/"));
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 1, sent.end()), expected);
        const auto defaults = folders.userDefaults();
        // Both the tab selected after launch (2) and the full-screen state must have been stored
        // when the application terminated.
        EXPECT_EQ(defaults->integerForKey("c827b9aa9cd55cf6"), 2);
        EXPECT_TRUE(defaults->boolForKey("be4d3df8a84c943b"));
    }
}

} // namespace
