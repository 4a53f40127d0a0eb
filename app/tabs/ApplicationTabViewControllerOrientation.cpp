// The interface orientation of a tab: the preference the sensor remapping reads, the
// orientations the tab allows, the rotation steps and the re-check after full screen.
#include "app/tabs/ApplicationTabEnvironment.h"
#include "app/tabs/ApplicationTabViewController.h"
#include "app/tabs/InterfaceOrientationRecord.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/ui/Screen.h"
#include "vorlund/MValue.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/SensorPreferences.h"

#include <optional>

using platform::ui::InterfaceOrientation;

namespace {

// The user setting that keeps a tab in the orientation it was in.
constexpr const char *orientationLockKey = "e61a27fe02958bf3";
// Seconds for the rotation's refit of the content parent and for the animated re-check.
constexpr double rotationAlignDuration = 0.4;
constexpr double recheckAnimationDuration = 0.4;

// The preference value for an interface orientation: the quarter turns the sensor remapping
// undoes. Nothing for a value that names no orientation.
std::optional<int32_t> preferenceValueFor(int orientation) {
    // The platform values are cast to int so that any int can be matched. An int naming no
    // orientation falls through to nothing.
    switch (orientation) {
    case static_cast<int>(InterfaceOrientation::portrait):
        return 0;
    case static_cast<int>(InterfaceOrientation::portraitUpsideDown):
        return 3;
    case static_cast<int>(InterfaceOrientation::landscapeRight):
        return 2;
    case static_cast<int>(InterfaceOrientation::landscapeLeft):
        return 1;
    default:
        return std::nullopt;
    }
}

} // namespace

// With the adjustment off, the value is always 0, so the preference is reset whatever the
// orientation. With it on, an unknown orientation leaves the preference as it was.
void ApplicationTabViewController::updateInterfaceOrientation(int orientation) {
    const std::optional<int32_t> value =
        _adjustSensorValuesToInterfaceOrientation ? preferenceValueFor(orientation) : 0;
    if (!value) {
        return;
    }
    vorlund::IPhoneApplicationContext context;
    context.getPreferencesDevice()->setPreference(
        vorlund::sensor::SensorPreferences::interfaceOrientation, vorlund::MValue(*value));
}

// A lock comes from full screen or from the user setting. It pins the tab to the recorded
// orientation's single bit; for example, recorded 3 gives mask 8. A recorded value outside 1 to 4,
// or no delegate (-1), allows all orientations.
unsigned ApplicationTabViewController::supportedInterfaceOrientations() const {
    const bool lock =
        isFullScreen() || platform::PlistUserDefaults::standard().boolForKey(orientationLockKey);
    const InterfaceOrientationRecord *record =
        ApplicationTabEnvironment::current().applicationDelegate;
    const int recorded = record ? record->initialInterfaceOrientation() : -1;
    if (lock && recorded >= 1 && recorded <= 4) {
        return 1u << recorded;
    }
    return platform::ui::orientationMaskAll;
}

// Records the target before the turn, so that a later lock pins the tab to the newest orientation.
void ApplicationTabViewController::willRotateToInterfaceOrientation(InterfaceOrientation target,
                                                                    double duration) {
    (void)duration;
    if (InterfaceOrientationRecord *record =
            ApplicationTabEnvironment::current().applicationDelegate) {
        record->setInitialInterfaceOrientation(static_cast<int>(target));
    }
}

// Updates the sensor preference first. Then, with a global view in a window, it animates the
// content parent onto the tab's new area.
void ApplicationTabViewController::willAnimateRotationToInterfaceOrientation(
    InterfaceOrientation target, double duration) {
    (void)duration;
    updateInterfaceOrientation(static_cast<int>(target));
    if (_globalView && parentWindow()) {
        const platform::ui::Rect area = tabAreaInParentWindow();
        animateInParentWindow(rotationAlignDuration,
                              [this, area] { contentParentView()->setFrame(area); });
    }
}

// The content area has moved with the turn, so the preview layer is fitted to it again.
void ApplicationTabViewController::didRotateFromInterfaceOrientation(
    InterfaceOrientation previous) {
    (void)previous;
    readjustPreviewlayer();
}

// Without a screen this is false. When the view is not loaded, the window size passed is empty.
bool ApplicationTabViewController::needRotateOrientation() const {
    const platform::ui::Screen *screen = ApplicationTabEnvironment::current().screen;
    if (!screen) {
        return false;
    }
    platform::ui::Window *window = isViewLoaded() ? parentWindow() : nullptr;
    const platform::ui::Size windowSize = window ? window->size() : platform::ui::Size{};
    // The platform's own pairing: a device held landscape left shows the interface landscape
    // right, and the other way round.
    const std::optional<InterfaceOrientation> upright =
        platform::ui::interfaceOrientationFor(screen->deviceOrientation(windowSize));
    // This is false when the device orientation maps to no interface orientation.
    return upright && *upright != interfaceOrientation();
}

// Does nothing while the interface already matches the device. Otherwise it posts a
// device-orientation change inside an animation, so responses to it are animated. The default
// centre is used when the environment gives none.
void ApplicationTabViewController::recheckOrientation() {
    if (!needRotateOrientation()) {
        return;
    }
    platform::NotificationCenter *center = ApplicationTabEnvironment::current().notificationCenter;
    if (!center) {
        center = &platform::NotificationCenterImpl::defaultCenter();
    }
    animateInParentWindow(recheckAnimationDuration, [center] {
        center->post({platform::ui::Screen::deviceOrientationDidChangeNotification, {}, {}});
    });
}
