// The camera picture behind a tab's content: the mode, and the camera view with the preview
// layer fitted to the tab's content area. Starting and stopping the capture is TabCamera's.
#include "app/tabs/ApplicationTabViewController.h"

using platform::ui::Rect;
using platform::ui::View;

// Returns a TabCamera whose callback redraws the parent window and refits the preview layer. The
// callback holds only a weak pointer, so once the controller is gone it does nothing.
std::shared_ptr<TabCamera> ApplicationTabViewController::makeCamera() {
    std::weak_ptr<ApplicationTabViewController *> self = _self;
    return TabCamera::make([self] {
        const auto controller = self.lock();
        if (!controller) {
            return;
        }
        // The weak pointer holds a pointer to the controller, hence the double dereference.
        ApplicationTabViewController &tab = **controller;
        if (platform::ui::Window *window = tab.parentWindow()) {
            window->setNeedsDisplay();
        }
        // The layer is first placed in the camera view, and only then fitted. Otherwise the frame
        // set from the camera view's bounds would replace the fitted one.
        tab.layoutPreviewLayer();
        tab.readjustPreviewlayer();
    });
}

// The mode is stored even while the view is off screen. Capture is switched only when the view
// sits in a window. Asking for the current mode again stores nothing and switches nothing.
void ApplicationTabViewController::setCameraMode(bool mode) {
    if (mode == _camera->cameraMode()) {
        return;
    }
    _camera->storeCameraMode(mode);
    if (isViewLoaded() && view()->window() != nullptr) {
        if (mode) {
            enableCamera();
        } else {
            disableCamera();
        }
    }
}

void ApplicationTabViewController::enableCamera() {
    _camera->enable();
}

void ApplicationTabViewController::disableCamera() {
    _camera->disable();
}

// Creates the camera view on first use, sized to the root view and inserted at index 0 so that it
// lies behind everything else.
void ApplicationTabViewController::layoutPreviewLayer() {
    const std::shared_ptr<platform::camera::VideoPreviewLayer> layer = previewLayer();
    platform::ui::Window *window = parentWindow();
    if (!layer || !window) {
        return;
    }
    std::shared_ptr<View> cameraView = cameraOverlay();
    if (!cameraView) {
        const std::shared_ptr<View> &root = window->rootView();
        cameraView = std::make_shared<View>(root->bounds());
        setCameraOverlay(cameraView);
        root->insertSubview(cameraView, 0);
    }
    // The layer is added and framed only when it is not already in the camera view, so repeated
    // callbacks leave it alone.
    if (layer->superview() != cameraView.get()) {
        layer->setContentMode(platform::ui::ContentMode::scaleAspectFill);
        layer->setFrame(cameraView->bounds());
        cameraView->addSubview(layer);
    }
}

void ApplicationTabViewController::readjustPreviewlayer() {
    const std::shared_ptr<platform::camera::VideoPreviewLayer> layer = previewLayer();
    const std::shared_ptr<InternalParentView> parent = contentParentView();
    if (!layer || !parent) {
        return;
    }
    // The content's area in the parent window, in the platform's single precision.
    Rect area = parent->frame();
    // The origin goes from the superview to window coordinates and then into the root view's
    // coordinates. Without a superview the frame is used as it is.
    if (const View *superview = parent->superview()) {
        area.origin = superview->convertPointTo(area.origin, nullptr);
        if (platform::ui::Window *window = parentWindow()) {
            area.origin = window->rootView()->convertPointFrom(area.origin, nullptr);
        }
    }
    // Example: an area of 320 by 480 has areaRatio 1.5. With a ratio of 1.333, shrink is 0.889,
    // height becomes 426.7 and y moves down by 480 × 0.111 × 0.5 = 26.7. With ratio at or above
    // areaRatio, the layer takes the whole area.
    const float ratio = videoRatio();
    float y = static_cast<float>(area.origin.y);
    float height = static_cast<float>(area.size.height);
    const float areaRatio = height / static_cast<float>(area.size.width);
    if (ratio < areaRatio) {
        // Taller than the picture: full width, the picture's height, centred vertically.
        const float shrink = ratio / areaRatio;
        y = y + height * (shrink - 1) * -0.5f;
        height = height * shrink;
    }
    layer->setFrame({{area.origin.x, y}, {area.size.width, height}});
    layer->setTransform(platform::ui::Transform::translation(4, 16));
}
