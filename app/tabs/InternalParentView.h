// The content parent of a tab: the view in which the tab's controller places its content view.
// Each hit test on it wakes the full-screen overlay first; it lays out a content view that lies
// directly in the window (fixed interface orientation); and it is where the OpenGL view of a
// scene window inside the content finds the tab's toolbar.
#pragma once

#include "platform/ui/View.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbarHost.h"

#include <memory>

class ApplicationTabViewController;

class InternalParentView : public platform::ui::View, public vorlund::opengl::OpenGLToolbarHost {
public:
    using View::View;

    // The controller that owns the content parent; null once it is gone.
    std::shared_ptr<ApplicationTabViewController> tabViewController() const {
        return _tabViewController.lock();
    }
    void setTabViewController(std::weak_ptr<ApplicationTabViewController> controller) {
        _tabViewController = std::move(controller);
    }

    platform::ui::View *hitTest(platform::ui::Point point) override;
    // The custom view of the controller's right bar button item, when it is a toolbar.
    vorlund::opengl::OpenGLToolbar *toolbar() override;

protected:
    void layoutSubviews() override;

private:
    std::weak_ptr<ApplicationTabViewController> _tabViewController;
};
