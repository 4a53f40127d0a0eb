// The shell's application delegate base: what the program does at launch, when it becomes
// active, resigns, moves to the background and back, and terminates; the cold start, asked for
// by a change of the user's translations, which apply from the next start (on a phone the
// process ends at the next move to the background; on a desktop, where that move is a minimised
// window the user still has, it ends when the window is closed); the in-app settings screen; and
// the two handlers of "kAppSettingChanged". The usage pages "/foreground" and "/background"
// alternate: one "/foreground" a stay in the foreground, however often the focus comes and goes.
// The product's delegate derives from it and runs applicationDidFinishLaunching first.
//
// Launch (ApplicationAppDelegate.cpp): the terminate handler, the decimal separator, the name,
// version and copyright lines and the install bookkeeping in the user defaults, the keep-screen-on
// setting, the launch counter, the optional low-memory simulation and, only when the bundle names
// an analytics tracking identifier, usage analytics, the Wi-Fi watch and crash reporting.
// Life cycle and settings (ApplicationAppDelegateLifeCycle.cpp).
//
// Everything runs on the main thread except the Wi-Fi handler after its first run, which runs on
// the monitor's thread.
#pragma once

#include "app/launch/StoredNumberReader.h"
#include "app/launch/WifiMonitor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/PopoverController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Bundle;
class UserDefaults;
namespace ui {
class Application;
class BarButtonItem;
class StatusBar;
class TabBarController;
class ViewController;
class Window;
} // namespace ui
} // namespace platform

class ApplicationAppDelegate : public platform::ui::ApplicationDelegate,
                               public platform::ui::PopoverControllerDelegate {
public:
    // What the delegate works with besides the process's user defaults, notification centre,
    // main bundle and usage analytics.
    struct Services {
        platform::ui::Application &application;
        platform::RunLoop &loop;
        // The status bar the modal settings screen switches; none: nothing to switch.
        platform::ui::StatusBar *statusBar = nullptr;
        // The Wi-Fi watch of the reporting hooks.
        std::function<std::unique_ptr<WifiMonitor>()> makeWifiMonitor = &makeSystemWifiMonitor;
    };

    // The fixed copyright line kept when the bundle names none.
    static constexpr const char *defaultCopyright = "Copyright the instrument's makers";

    explicit ApplicationAppDelegate(Services services);
    ~ApplicationAppDelegate() override;
    ApplicationAppDelegate(const ApplicationAppDelegate &) = delete;
    ApplicationAppDelegate &operator=(const ApplicationAppDelegate &) = delete;

    // --- launch
    // The launch step; the product's applicationDidFinishLaunchingWithOptions runs it first.
    void applicationDidFinishLaunching(platform::ui::Application &application);
    // The screen saver is off exactly while "keep the screen on" is set.
    void setCommonSettings();
    void simulateLowMemoryWarning();

    // --- life cycle
    void applicationDidBecomeActive(platform::ui::Application &application) override;
    void applicationWillResignActive(platform::ui::Application &application) override;
    void applicationDidEnterBackground(platform::ui::Application &application) override;
    void applicationWillEnterForeground(platform::ui::Application &application) override;
    void applicationWillTerminate(platform::ui::Application &application) override;

    // --- cold start and settings
    void enableColdStart() { _coldStart = true; }
    // Opens the settings screen; on a pad the same button closes it again.
    void settingsPressed(platform::ui::BarButtonItem &sender);
    void currentPopoverDismissed();
    void popoverControllerDidDismissPopover(platform::ui::PopoverController &) override;
    void currentModelViewControllerDismissed();
    void settingChangedNotification(const platform::Notification &notification);
    void settingsChanged(const platform::Notification &notification);
    // The orientations the settings screen allows.
    unsigned settingsSupportedInterfaceOrientations() const;

    // --- state
    const std::shared_ptr<platform::ui::TabBarController> &tabBarController() const {
        return _tabBarController;
    }
    void setTabBarController(std::shared_ptr<platform::ui::TabBarController> controller) {
        _tabBarController = std::move(controller);
    }
    platform::ui::Window *window() const { return _window; }
    void setWindow(platform::ui::Window *window) { _window = window; }
    const std::shared_ptr<platform::ui::PopoverController> &currentPopoverController() const {
        return _currentPopoverController;
    }
    bool freshInstall() const { return _freshInstall; }
    bool updateFirstStart() const { return _updateFirstStart; }
    bool coldStart() const { return _coldStart; }
    int initialInterfaceOrientation() const { return _initialInterfaceOrientation; }
    void setInitialInterfaceOrientation(int orientation) {
        _initialInterfaceOrientation = orientation;
    }
    int prevStatusBarStyle() const { return _prevStatusBarStyle; }
    WifiMonitor *localWifiReachability() const { return _localWifiReachability.get(); }
    bool crittercismStarted() const { return _crittercismStarted; }

    // Flushes the usage records, the user defaults and the log, then ends the process with the
    // status, without static destructors, which would race the threads still running (sensors,
    // the Wi-Fi watch); or as the program was told to end (EndingSignals: by the signal, or
    // with status 1 for a lost display).
    [[noreturn]] static void endProcessWithStatus(int status);

protected:
    // The full-screen state of a tab whose navigation controller shows top at termination;
    // nothing for controllers that have no full screen. The product's delegate knows its tabs.
    virtual std::optional<bool> fullScreenStateOf(platform::ui::ViewController &top) const {
        (void)top;
        return std::nullopt;
    }

    const Services &services() const { return _services; }
    StoredNumberReader &storedNumbers() { return _storedNumbers; }

private:
    void countLaunch();
    void detectInstallAndUpdate();
    void startReportingHooks(const std::string &trackingId);
    // The Wi-Fi watch's one handler, for reachable and unreachable alike.
    void wifiChanged();
    void sendPage(const std::string &path);
    // "/foreground", unless it was sent since the last "/background".
    void sendForegroundPage();
    // The settings screen in its navigation controller; done is the "Done" button's action.
    std::shared_ptr<platform::ui::ViewController> makeSettingsScreen(std::function<void()> done);
    // Where the modal settings screen is presented from and dismissed again.
    platform::ui::ViewController *settingsPresenter() const;
    void removeActivationObservers();

    Services _services;
    StoredNumberReader _storedNumbers;
    std::shared_ptr<platform::ui::TabBarController> _tabBarController;
    platform::ui::Window *_window = nullptr;
    std::shared_ptr<platform::ui::PopoverController> _currentPopoverController;
    std::shared_ptr<platform::ui::ViewController> _modalSettings;
    bool _freshInstall = false;
    bool _updateFirstStart = false;
    bool _coldStart = false;
    int _initialInterfaceOrientation = 0;
    int _prevStatusBarStyle = 0;
    std::unique_ptr<WifiMonitor> _localWifiReachability;
    // Written by the Wi-Fi handler on the monitor's thread, read anywhere.
    std::atomic<bool> _crittercismStarted{false};
    bool _analyticsStarted = false;
    bool _activatedBefore = false;
    bool _foregroundPageSent = false;

    std::optional<platform::NotificationCenter::ObserverToken> _launchObserver;
    std::vector<platform::NotificationCenter::ObserverToken> _activationObservers;
    std::vector<platform::RunLoop::TimerId> _timers;
};
