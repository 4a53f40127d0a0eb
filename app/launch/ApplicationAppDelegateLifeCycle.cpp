// The life cycle, the cold start and the in-app settings of the shell's application delegate.
#include "app/launch/ApplicationAppDelegate.h"

#include "app/launch/ShellSettings.h"
#include "app/resources/BundleNames.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/SettingsViewController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"

#include <cassert>
#include <utility>

using platform::ui::InterfaceOrientationMask;

namespace {

// After activation, the interface orientation is taken once things have settled.
constexpr double initialOrientationDelay = 0.2;

vorlund::MSimpleSharedPointer<vorlund::preferences::PreferencesDevice> preferencesDevice() {
    const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context(
        new vorlund::IPhoneApplicationContext);
    return context->getPreferencesDevice();
}

std::string localized(const char *key) {
    const platform::Bundle *bundle = platform::Bundle::main();
    return bundle ? bundle->localizedString(key, "", "") : key;
}

bool isPad() {
    return platform::deviceIdiom() == platform::DeviceIdiom::pad;
}

// The settings bundle of the main bundle, read once.
std::shared_ptr<const platform::Bundle> settingsBundle() {
    static const std::shared_ptr<const platform::Bundle> bundle =
        std::make_shared<const platform::Bundle>(
            platform::Bundle::main()
                ? platform::Bundle::main()->directory() / BundleNames::settingsBundle
                : std::filesystem::path(BundleNames::settingsBundle));
    return bundle;
}

} // namespace

void ApplicationAppDelegate::applicationDidBecomeActive(platform::ui::Application &) {
    platform::UserDefaults &defaults = platform::PlistUserDefaults::standard();
    if (!defaults.hasObject(ShellDefaultsKeys::orientationLock)) {
        defaults.setBool(ShellDefaultsKeys::orientationLock, !isPad());
    }
    sendForegroundPage();

    platform::NotificationCenter &center = platform::NotificationCenterImpl::defaultCenter();
    _activationObservers.push_back(
        center.addObserver(ShellNotifications::enableColdStart,
                           [this](const platform::Notification &) { enableColdStart(); }));
    _activationObservers.push_back(center.addObserver(
        ShellNotifications::settingChanged,
        [this](const platform::Notification &notification) { settingsChanged(notification); }));

    // The tab of the last session is restored once; later activations (every focus change on a
    // desktop) keep the tab the user is on.
    if (_tabBarController && !_activatedBefore) {
        const int32_t index = _storedNumbers
                                  .read(*preferencesDevice(), ShellPreferences::selectedTab,
                                        vorlund::MValue(int32_t{0}))
                                  .getInteger();
        const auto count = static_cast<int64_t>(_tabBarController->viewControllers().size());
        if (index >= 0 && index < count) {
            _tabBarController->setSelectedIndex(index);
        }
    }
    _activatedBefore = true;

    _timers.push_back(_services.loop.callAfter(initialOrientationDelay, [this] {
        if (_initialInterfaceOrientation < 0 && _window) {
            if (platform::ui::ViewController *root = _window->rootViewController()) {
                _initialInterfaceOrientation = static_cast<int>(root->interfaceOrientation());
            }
        }
    }));
}

void ApplicationAppDelegate::applicationWillResignActive(platform::ui::Application &) {
    // Only what activation registered: the launch step's handler stays.
    removeActivationObservers();
}

void ApplicationAppDelegate::removeActivationObservers() {
    platform::NotificationCenter &center = platform::NotificationCenterImpl::defaultCenter();
    for (const platform::NotificationCenter::ObserverToken token : _activationObservers) {
        center.removeObserver(token);
    }
    _activationObservers.clear();
}

void ApplicationAppDelegate::applicationDidEnterBackground(platform::ui::Application &) {
    _initialInterfaceOrientation = -1;
    sendPage("/background");
    _foregroundPageSent = false;
    // A cold start does not end the process here: on a desktop the move to the background is a
    // minimised window, which the user means to bring back. The changed translations apply from
    // the next start all the same, since the process ends when the window is closed.
    // A program in the background may be ended without another word: nothing waits for the
    // end of the turn.
    platform::PlistUserDefaults::standard().synchronize();
}

void ApplicationAppDelegate::applicationWillEnterForeground(platform::ui::Application &) {
    // A window restored without the focus is in the foreground without becoming active.
    sendForegroundPage();
}

void ApplicationAppDelegate::sendForegroundPage() {
    // Once a stay in the foreground, so that each "/background" has its "/foreground": the
    // focus comes and goes within one stay on a desktop, and may not come at all.
    if (!std::exchange(_foregroundPageSent, true)) {
        sendPage("/foreground");
    }
}

void ApplicationAppDelegate::applicationWillTerminate(platform::ui::Application &) {
    const auto preferences = preferencesDevice();
    if (_tabBarController) {
        preferences->setPreference(ShellPreferences::selectedTab,
                                   vorlund::MValue(int32_t{_tabBarController->selectedIndex()}));
        auto *navigation = dynamic_cast<platform::ui::NavigationController *>(
            _tabBarController->selectedViewController());
        if (navigation && navigation->topViewController()) {
            if (const std::optional<bool> fullScreen =
                    fullScreenStateOf(*navigation->topViewController())) {
                preferences->setPreference(ShellPreferences::fullScreen,
                                           vorlund::MValue(*fullScreen));
            }
        }
    }
    removeActivationObservers();
    if (_launchObserver) {
        platform::NotificationCenterImpl::defaultCenter().removeObserver(*_launchObserver);
        _launchObserver.reset();
    }
    sendPage("/terminate");
    platform::PlistUserDefaults::standard().synchronize();
}

// --- the settings screen

std::shared_ptr<platform::ui::ViewController>
ApplicationAppDelegate::makeSettingsScreen(std::function<void()> done) {
    auto settings = std::make_shared<platform::ui::SettingsViewController>(
        platform::ui::SettingsViewController::Services{
            settingsBundle(), &platform::PlistUserDefaults::standard(),
            &platform::NotificationCenterImpl::defaultCenter(),
            &platform::ui::ScreenRegistry::shared()});
    settings->setShowCreditsFooter(false);
    settings->setShowDoneButton(false);
    settings->setSupportedOrientations([this] { return settingsSupportedInterfaceOrientations(); });
    auto doneButton = std::make_shared<platform::ui::BarButtonItem>(
        localized(BundleNames::Text::done), platform::ui::BarButtonItem::Style::plain);
    doneButton->setAction([done = std::move(done)](platform::ui::BarButtonItem &) { done(); });
    settings->navigationItem().leftBarButtonItem = doneButton;
    const std::string title = localized(BundleNames::Text::settings);
    settings->setTitle(title);
    settings->navigationItem().title = title;
    // The platform's bars are black already; its tint would colour the "Done" title black.
    return std::make_shared<platform::ui::NavigationController>(settings);
}

platform::ui::ViewController *ApplicationAppDelegate::settingsPresenter() const {
    if (_tabBarController && _tabBarController->selectedViewController()) {
        return _tabBarController->selectedViewController();
    }
    return _window ? _window->rootViewController() : nullptr;
}

void ApplicationAppDelegate::settingsPressed(platform::ui::BarButtonItem &sender) {
    if (isPad()) {
        if (_currentPopoverController) {
            currentPopoverDismissed();
            return;
        }
        auto popover = std::make_shared<platform::ui::PopoverController>(
            makeSettingsScreen([this] { currentPopoverDismissed(); }));
        popover->setDelegate(this);
        if (_window) {
            popover->presentFromBarButtonItem(sender, *_window, true);
        }
        _currentPopoverController = std::move(popover);
        return;
    }
    platform::ui::ViewController *presenter = settingsPresenter();
    if (!presenter) {
        return;
    }
    auto screen = makeSettingsScreen([this] { currentModelViewControllerDismissed(); });
    if (_services.statusBar) {
        _prevStatusBarStyle = _services.statusBar->style();
        _services.statusBar->setStyle(0);
    }
    presenter->presentViewController(
        screen, platform::ui::ViewController::PresentationStyle::fullScreen, true);
}

void ApplicationAppDelegate::currentPopoverDismissed() {
    if (_currentPopoverController) {
        _currentPopoverController->dismissPopoverAnimated(true);
    }
    _currentPopoverController.reset();
}

void ApplicationAppDelegate::popoverControllerDidDismissPopover(platform::ui::PopoverController &) {
    _currentPopoverController.reset();
}

void ApplicationAppDelegate::currentModelViewControllerDismissed() {
    if (platform::ui::ViewController *presenter = settingsPresenter()) {
        presenter->dismissViewController(true);
    }
    if (_services.statusBar) {
        _services.statusBar->setStyle(_prevStatusBarStyle);
    }
    // Every cached preference is dropped and every listener hears of it.
    preferencesDevice()->firePreferenceChanged(0);
}

void ApplicationAppDelegate::settingChangedNotification(
    const platform::Notification &notification) {
    try {
        const auto preferences = preferencesDevice();
        const vorlund::MUniqueId id =
            vorlund::MValue::fromUniqueIdString(vorlund::MStringCRef::fromUtf8(notification.object))
                .getLong();
        preferences->firePreferenceChanged(id);
    } catch (const vorlund::MetaStoreException &) {
        // A key that names no preference: nothing to announce.
    }
    setCommonSettings();
}

void ApplicationAppDelegate::settingsChanged(const platform::Notification &notification) {
    if (notification.object == ShellDefaultsKeys::orientationLock && _window) {
        _window->attemptRotationToDeviceOrientation();
    }
    setCommonSettings();
}

unsigned ApplicationAppDelegate::settingsSupportedInterfaceOrientations() const {
    const bool lock =
        platform::PlistUserDefaults::standard().boolForKey(ShellDefaultsKeys::orientationLock);
    if (!isPad()) {
        return lock ? platform::ui::orientationMaskPortrait : platform::ui::orientationMaskAll;
    }
    const int orientation = _initialInterfaceOrientation;
    if (!lock || orientation < 1 || orientation > 4) {
        return platform::ui::orientationMaskAll;
    }
    return 1u << orientation;
}
