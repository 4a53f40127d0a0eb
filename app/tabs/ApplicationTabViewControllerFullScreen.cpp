// Full screen and the overlays of a tab: the toggle, the overlay's visibility cycle and the
// status-bar style.
#include "app/tabs/ApplicationTabViewController.h"

void ApplicationTabViewController::toggleFullScreen() {
    toggleFullScreenAnimated(true);
}

void ApplicationTabViewController::toggleFullScreenAnimated(bool animated) {
    (void)animated;
}

void ApplicationTabViewController::checkOverlays(platform::ui::Point point) {
    (void)point;
}

void ApplicationTabViewController::displayOverlays() {}

void ApplicationTabViewController::displayOverlaysEnd() {}

void ApplicationTabViewController::hideOverlays() {}

void ApplicationTabViewController::hideOverlaysEnd() {}

platform::ui::Point
ApplicationTabViewController::convertForthPositionAbsoluteOf(const platform::ui::View &view) const {
    (void)view;
    return {};
}

platform::ui::Point
ApplicationTabViewController::convertBackPositionAbsoluteOf(const platform::ui::View &view) const {
    (void)view;
    return {};
}

int ApplicationTabViewController::preferredStatusBarStyle() const {
    return 1;
}
