// The interface orientation of a tab: the preference the sensor remapping reads, the
// orientations the tab allows and the rotation steps.
#include "app/tabs/ApplicationTabViewController.h"

void ApplicationTabViewController::updateInterfaceOrientation(int orientation) {
    (void)orientation;
}

unsigned ApplicationTabViewController::supportedInterfaceOrientations() const {
    return platform::ui::orientationMaskAll;
}

void ApplicationTabViewController::willRotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation target, double duration) {
    (void)target;
    (void)duration;
}

void ApplicationTabViewController::willAnimateRotationToInterfaceOrientation(
    platform::ui::InterfaceOrientation target, double duration) {
    (void)target;
    (void)duration;
}

void ApplicationTabViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation previous) {
    (void)previous;
}

bool ApplicationTabViewController::needRotateOrientation() const {
    return false;
}

void ApplicationTabViewController::recheckOrientation() {}
