// The camera picture behind a tab's content. No capture is wired in yet: the controller acts as
// one without a preview layer.
#include "app/tabs/ApplicationTabViewController.h"

void ApplicationTabViewController::setCameraMode(bool mode) {
    if (mode == _cameraMode) {
        return;
    }
    _cameraMode = mode;
    if (isViewLoaded() && view()->window() != nullptr) {
        if (mode) {
            enableCamera();
        } else {
            disableCamera();
        }
    }
}

void ApplicationTabViewController::setCameraPause(bool pause) {
    _cameraPause = pause;
}

void ApplicationTabViewController::enableCamera() {}

void ApplicationTabViewController::disableCamera() {}

void ApplicationTabViewController::layoutPreviewLayer() {}

void ApplicationTabViewController::readjustPreviewlayer() {}
