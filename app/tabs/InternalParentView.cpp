// The content parent: overlay wake-up on hit tests, the layout of a content view that lies in
// the window, and the toolbar lookup of the scene windows inside it.
#include "app/tabs/InternalParentView.h"

#include "app/tabs/ApplicationTabViewController.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbar.h"

platform::ui::View *InternalParentView::hitTest(platform::ui::Point point) {
    if (const auto controller = tabViewController()) {
        controller->checkOverlays(point);
    }
    return View::hitTest(point);
}

vorlund::opengl::OpenGLToolbar *InternalParentView::toolbar() {
    const auto controller = tabViewController();
    if (!controller) {
        return nullptr;
    }
    const auto &item = controller->navigationItem().rightBarButtonItem;
    if (!item || !item->customView()) {
        return nullptr;
    }
    return dynamic_cast<vorlund::opengl::OpenGLToolbar *>(item->customView().get());
}

void InternalParentView::layoutSubviews() {
    const auto controller = tabViewController();
    if (!controller || !controller->hasFixedInterfaceOrientation()) {
        return;
    }
    const auto content = controller->contentView();
    platform::ui::Window *window = controller->parentWindow();
    if (!content || !window) {
        return;
    }
    // The content lies in the window unturned, over the area the content parent shows there.
    const platform::ui::Rect visible = frameInWindow();
    const platform::ui::Point origin =
        window->rootView()->convertPointFrom(visible.origin, nullptr);
    content->setFrame({origin, visible.size});
    content->setTransform({});
}
