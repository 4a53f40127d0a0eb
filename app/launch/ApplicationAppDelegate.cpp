// The launch step and the reporting hooks.
#include "app/launch/ApplicationAppDelegate.h"

#include "app/launch/ShellSettings.h"
#include "app/launch/UncaughtExceptionHandler.h"
#include "app/resources/BundleNames.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/bundle/Bundle.h"
#include "platform/crash/CrashReporter.h"
#include "platform/desktop/MailComposer.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DecimalSeparator.h"
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Application.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using platform::LogLevel;
using platform::systemLog;

namespace {

// The period handed to the run loop's callEvery for simulated memory warnings, used only when
// MSIMULATELOWMEMORY is YES.
constexpr double lowMemoryInterval = 0.5;
// Chosen by wifiChanged; startReportingHooks sets the off-wifi interval before the first wifi
// check.
constexpr std::chrono::seconds dispatchIntervalOnWifi{20};
constexpr std::chrono::seconds dispatchIntervalOffWifi{0};

// No main bundle gives nullopt, as a missing key does, so callers treat both alike through
// value_or or an if.
std::optional<std::string> bundleSetting(const char *key) {
    const platform::Bundle *bundle = platform::Bundle::main();
    return bundle ? bundle->infoString(key) : std::nullopt;
}

} // namespace

ApplicationAppDelegate::ApplicationAppDelegate(Services services)
    : _services(std::move(services)), _storedNumbers(platform::PlistUserDefaults::standard()) {}

ApplicationAppDelegate::~ApplicationAppDelegate() {
    // The monitor's thread reads this object: it stops before anything else goes.
    _localWifiReachability.reset();
    // Observers, timers and the launch observer all capture this; each is removed so none runs on
    // a destroyed delegate.
    removeActivationObservers();
    if (_launchObserver) {
        platform::NotificationCenterImpl::defaultCenter().removeObserver(*_launchObserver);
    }
    for (const platform::RunLoop::TimerId timer : _timers) {
        _services.loop.cancel(timer);
    }
}

void ApplicationAppDelegate::applicationDidFinishLaunching(platform::ui::Application &) {
    // Installed before any of the steps below can throw.
    installUncaughtExceptionHandler();
    _initialInterfaceOrientation = -1;

    platform::UserDefaults &defaults = platform::PlistUserDefaults::standard();
    const std::vector<std::string> languages = platform::preferredLanguages();
    // The separator follows the first preferred language; an empty language list passes an empty
    // name.
    defaults.setString(
        ShellDefaultsKeys::decimalSeparator,
        platform::decimalSeparatorOfLanguage(languages.empty() ? "" : languages.front()));
    setCommonSettings();
    countLaunch();
    // A writer killed in the middle of a mail attachment or a localization archive leaves its
    // new file in the cache folder, where nothing else would ever remove it.
    platform::removeAbandonedTemporaryFilesIn(
        platform::MailComposer::attachmentFolderForApplication(platform::Bundle::mainIdentifier()));

    // Only the exact value YES turns the simulation on; the timer's id is kept so the destructor
    // cancels it.
    const char *lowMemory = std::getenv("MSIMULATELOWMEMORY");
    if (lowMemory && std::strcmp(lowMemory, "YES") == 0) {
        _timers.push_back(
            _services.loop.callEvery(lowMemoryInterval, [this] { simulateLowMemoryWarning(); }));
    }
    // The observer is kept so the destructor can remove it.
    _launchObserver = platform::NotificationCenterImpl::defaultCenter().addObserver(
        ShellNotifications::settingChanged, [this](const platform::Notification &notification) {
            settingChangedNotification(notification);
        });
    // Must come before startReportingHooks, which reads _freshInstall and _updateFirstStart to
    // send its install events.
    detectInstallAndUpdate();
    // Without a tracking id there is no analytics, no wifi monitor and no crash reporting, and
    // sendPage sends nothing.
    if (const std::optional<std::string> trackingId =
            bundleSetting(BundleNames::Setting::trackingId)) {
        startReportingHooks(*trackingId);
    }
}

void ApplicationAppDelegate::setCommonSettings() {
    // The idle timer is disabled exactly when the keepScreenOn default is true.
    _services.application.setIdleTimerDisabled(
        platform::PlistUserDefaults::standard().boolForKey(ShellDefaultsKeys::keepScreenOn));
}

void ApplicationAppDelegate::simulateLowMemoryWarning() {
    _services.application.receiveMemoryWarning();
}

void ApplicationAppDelegate::countLaunch() {
    // A fresh context is made only to reach its preferences device.
    const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context(
        new vorlund::IPhoneApplicationContext);
    const auto preferences = context->getPreferencesDevice();
    // Read for its one report of a damaged count, which then counts on from its leading number.
    _storedNumbers.read(*preferences, ShellPreferences::launchCounter, vorlund::MValue(int64_t{0}));
    // Counted against the count in the file when it is saved, under the save lock: two programs
    // started together each add their launch.
    platform::PlistUserDefaults::standard().updateInteger(
        vorlund::preferences::OSXPreferencesDevice::keyFor(ShellPreferences::launchCounter),
        [](int64_t stored) {
            // The count lives in the low 32 bits; it wraps there instead of overflowing.
            return int64_t{static_cast<int32_t>(static_cast<uint32_t>(stored) + 1u)};
        });
    // Listeners hear of the launch counter only after the file's count has changed.
    preferences->firePreferenceChanged(ShellPreferences::launchCounter);
}

void ApplicationAppDelegate::detectInstallAndUpdate() {
    platform::UserDefaults &defaults = platform::PlistUserDefaults::standard();
    // Taken before the name is written below: only a defaults file without it counts as a fresh
    // install.
    _freshInstall = !defaults.hasObject(ShellDefaultsKeys::applicationName);
    _updateFirstStart = false;
    if (const std::optional<std::string> name =
            bundleSetting(BundleNames::Setting::applicationName)) {
        defaults.setString(ShellDefaultsKeys::applicationName, *name);
    } else {
        defaults.removeObject(ShellDefaultsKeys::applicationName);
    }
    const std::string versionLine =
        bundleSetting(BundleNames::Setting::shortVersion).value_or("") + " (" +
        bundleSetting(BundleNames::Setting::version).value_or("") + ") on iOS";
    // Any difference between the stored line and the bundle's, such as a new short version or
    // build, marks the first start after an update; missing keys give empty parts, as in " () on
    // iOS".
    if (defaults.stringForKey(ShellDefaultsKeys::versionLine) != versionLine) {
        defaults.setString(ShellDefaultsKeys::versionLine, versionLine);
        _updateFirstStart = true;
    }
    defaults.setString(
        ShellDefaultsKeys::copyright,
        bundleSetting(BundleNames::Setting::applicationCopyright).value_or(defaultCopyright));
}

void ApplicationAppDelegate::startReportingHooks(const std::string &trackingId) {
    systemLog(LogLevel::info, "Starting Analytics (%s)", trackingId.c_str());
    platform::AnalyticsClient &analytics = platform::AnalyticsClient::shared();
    // Set before the tracker exists; sendPage checks it before asking for the default tracker.
    _analyticsStarted = true;
    analytics.setTrackUncaughtExceptions(true);
    analytics.setDispatchInterval(dispatchIntervalOffWifi);

    _localWifiReachability = _services.makeWifiMonitor();
    const WifiMonitor::Handler handler = [this](WifiMonitor &) { wifiChanged(); };
    // Called once directly, so the dispatch interval and crash reporting match the present wifi
    // state; both handlers are set before startNotifier so no change is missed.
    handler(*_localWifiReachability);
    _localWifiReachability->setReachableHandler(handler);
    _localWifiReachability->setUnreachableHandler(handler);
    _localWifiReachability->startNotifier();

    platform::AnalyticsTracker &tracker = analytics.trackerWithTrackingId(trackingId);
    const std::string build = bundleSetting(BundleNames::Setting::version).value_or("");
    const platform::SystemVersion system = platform::systemVersion();
    tracker.sendEvent("Application iOS", "iOS Version", "iOS " + system.version, 0);
    tracker.sendEvent("Application build number", "Build Number", "build " + build, 0);
    if (_freshInstall) {
        tracker.sendEvent("Application fresh install", "Fresh Install", "YES", 0);
    }
    if (_updateFirstStart) {
        tracker.sendEvent("Application update install", "Update Install", "YES", 0);
    }
    const std::string page = "/launch/" + system.name + " " + system.version;
    systemLog(LogLevel::info, "%s", page.c_str());
    tracker.sendView(page);
}

void ApplicationAppDelegate::wifiChanged() {
    platform::AnalyticsClient &analytics = platform::AnalyticsClient::shared();
    // On wifi, crash reporting is enabled at most once, by the flag, and the opt-out is cleared
    // each time; off wifi, it opts out only if it was enabled before.
    if (_localWifiReachability->isReachableViaWifi()) {
        analytics.setDispatchInterval(dispatchIntervalOnWifi);
        if (const std::optional<std::string> appId =
                bundleSetting(BundleNames::Setting::crashReportingId)) {
            systemLog(LogLevel::info, "Starting crash reporting (%s)", appId->c_str());
            if (!_crittercismStarted) {
                platform::CrashReporter::enable(*appId);
                _crittercismStarted = true;
            }
            platform::CrashReporter::setOptedOut(false);
        }
    } else {
        analytics.setDispatchInterval(dispatchIntervalOffWifi);
        if (_crittercismStarted) {
            platform::CrashReporter::setOptedOut(true);
        }
    }
}

void ApplicationAppDelegate::sendPage(const std::string &path) {
    // No tracker before the reporting hooks made one: nothing is sent.
    if (_analyticsStarted) {
        // Even after start the client may have no default tracker; then nothing is sent.
        if (platform::AnalyticsTracker *tracker =
                platform::AnalyticsClient::shared().defaultTracker()) {
            tracker->sendView(path);
        }
    }
}

void ApplicationAppDelegate::endProcessWithStatus(int status) {
    // Flushed only when a tracking id exists, the only case in which reporting could have started.
    if (bundleSetting(BundleNames::Setting::trackingId)) {
        platform::AnalyticsClient::shared().flush();
    }
    platform::PlistUserDefaults::standard().saveBeforeEnd();
    platform::EndingSignals::endAsTold();
    // _Exit runs no exit handlers and flushes no stdio buffers, so all output streams are flushed
    // here first and the defaults are saved before.
    std::fflush(nullptr);
    std::_Exit(status);
}
