// The tab controller's state, its views and its appearance: a new content view at every
// appearance, handed out again when the tab goes.
#include "app/tabs/ApplicationTabViewController.h"

#include "app/resources/BundleNames.h"
#include "app/tabs/ApplicationTabEnvironment.h"
#include "app/tabs/ApplicationView.h"
#include "app/tabs/DelegateResponderView.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/device/SystemVersion.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutoresizingMask.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimator.h"

using platform::ui::Rect;
using platform::ui::View;

namespace {

// Stands for the view in the hierarchy when the view is an application view: its scene ends.
void endScene(View &view) {
    // Only an ApplicationView has a scene to end; any other view is left untouched.
    if (auto *application = dynamic_cast<ApplicationView *>(&view)) {
        application->destroy();
    }
}

} // namespace

ApplicationTabViewController::ApplicationTabViewController()
    : _self(std::make_shared<ApplicationTabViewController *>(this)), _camera(makeCamera()) {
    const ApplicationTabEnvironment &environment = ApplicationTabEnvironment::current();
    // Without a screen, scale 1 and width 0 are used, which puts the button left of the origin by
    // the image width plus 10.
    const double screenScale = environment.screen ? environment.screen->scale() : 1.0;
    const double screenWidth = environment.screen ? environment.screen->bounds().width : 0.0;
    auto button = std::make_shared<platform::ui::Button>();
    std::optional<platform::ui::Image> image;
    // Without a main bundle the image stays empty, and the button gets a zero size.
    if (const platform::Bundle *bundle = platform::Bundle::main()) {
        image = platform::ui::Image::named(*bundle, BundleNames::Image::normalScreenToggle,
                                           platform::deviceIdiom(), screenScale);
    }
    const platform::ui::Size imageSize = image ? image->size() : platform::ui::Size{};
    button->setImage(image);
    // Flexible left and bottom margins keep the button pinned to the top right corner when its
    // superview resizes.
    button->setAutoresizingMask(platform::ui::flexibleLeftMargin |
                                platform::ui::flexibleBottomMargin);
    // For example, a 320-point screen and a 30-point image give x = 320 − 30 − 10 = 280 and y =
    // 10.
    button->setFrame({{screenWidth - imageSize.width - 10, 10}, imageSize});
    std::weak_ptr<ApplicationTabViewController *> self = _self;
    button->addTarget(
        [self](platform::ui::Button &) {
            if (const auto controller = self.lock()) {
                (*controller)->toggleFullScreen();
            }
        },
        platform::ui::Button::touchUpInside);
    _fullScreenOverlay.set(std::move(button));
}

ApplicationTabViewController::~ApplicationTabViewController() {
    // A running camera is stopped, and the tab's own window is taken out of the application,
    // before the controller goes.
    if (cameraMode()) {
        disableCamera();
    }
    if (_ownWindow && ApplicationTabEnvironment::current().application) {
        ApplicationTabEnvironment::current().application->removeWindow(*_ownWindow);
    }
}

void ApplicationTabViewController::loadView() {
    const ApplicationTabEnvironment &environment = ApplicationTabEnvironment::current();
    // _parentWindow is read before it is set below, so on a first load the content parent starts
    // with an empty rect.
    auto parent = std::make_shared<InternalParentView>(
        _parentWindow ? _parentWindow->rootView()->bounds() : Rect{});
    // shared_from_this requires the controller to be owned by a shared_ptr already when its view
    // loads.
    parent->setTabViewController(
        std::static_pointer_cast<ApplicationTabViewController>(shared_from_this()));
    _contentParentView.set(parent);
    _parentWindow = environment.application ? environment.application->keyWindow() : nullptr;

    // Own-window mode needs a global view, platform version 8 or later, and both a screen and an
    // application.
    if (_globalView && platform::systemVersionNumber() >= 8.0 && environment.screen &&
        environment.application) {
        // The full screen in points of the upright device, above which the key window (now
        // clear) shows the bars.
        const platform::ui::Size native = environment.screen->nativeBounds();
        // For example, native bounds of 750×1334 pixels at scale 2 give a window of 375×667
        // points.
        const double scale = environment.screen->scale();
        _ownWindow = std::make_unique<platform::ui::Window>(
            platform::ui::Size{native.width / scale, native.height / scale}, scale, nullptr);
        platform::ui::Window *key = environment.application->keyWindow();
        // The own window goes in at the normal level. The key window is then re-added one level
        // above and made key again, and its root view is cleared so the own window shows beneath
        // it.
        environment.application->addWindow(*_ownWindow, platform::ui::Application::normalLevel);
        if (key) {
            environment.application->addWindow(*key, platform::ui::Application::normalLevel + 1);
            environment.application->makeKeyAndVisible(*key);
            key->rootView()->setBackgroundColour(platform::ui::Colour{0, 0, 0, 0});
        }
        // The own window takes no touches, so they reach the key window above it.
        _ownWindow->rootView()->setUserInteractionEnabled(false);
        _parentWindow = _ownWindow.get();
    }

    if (_globalView && _parentWindow) {
        // The content parent goes to the back of the parent window's root view. The controller's
        // own view becomes an invisible responder of the root view's size that passes events on to
        // the content parent.
        _parentWindow->rootView()->insertSubview(parent, 0);
        auto responder =
            std::make_shared<DelegateResponderView>(_parentWindow->rootView()->bounds());
        responder->setAlpha(0);
        responder->setDelegateResponder(parent);
        setView(responder);
    } else {
        // As every controller's view, it follows the size its container gives it.
        parent->setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
        setView(parent);
    }

    // Both overlays go on the content parent: the full-screen one hidden, the normal-screen one
    // shown.
    if (const auto overlay = fullScreenOverlay()) {
        parent->addSubview(overlay);
        overlay->setAlpha(0);
    }
    if (const auto overlay = normalScreenOverlay()) {
        parent->addSubview(overlay);
        overlay->setAlpha(1);
    }
    // The navigation bar shows the tab's title on the phone as on a tablet: between the
    // settings button and the toolbar the phone's 320 points leave room for it.
}

platform::ui::Window *ApplicationTabViewController::parentWindow() const {
    // The key window is only picked up once the view is loaded. Before that, null is returned even
    // if a key window exists.
    if (!_parentWindow && isViewLoaded()) {
        if (platform::ui::Application *application =
                ApplicationTabEnvironment::current().application) {
            _parentWindow = application->keyWindow();
        }
    }
    return _parentWindow;
}

void ApplicationTabViewController::viewWillAppear(bool animated) {
    if (platform::ui::NavigationController *navigation = navigationController()) {
        navigation->setTintColour(platform::ui::Colour{1, 1, 1, 1});
    }
    if (const auto allocator = tabViewAllocator()) {
        // Every appearance asks the allocator for a new content view.
        std::shared_ptr<View> content = allocator->allocInitView();
        // A view still held (a tab without early release that disappeared in full screen) is
        // taken out first, so that its scene does not stay beside the new one.
        const std::shared_ptr<View> held = contentView();
        // If the allocator hands back the view already held, it is kept as is and not torn down.
        if (held && held != content) {
            held->removeFromSuperview();
            endScene(*held);
        }
        setContentView(std::move(content));
    }
    const std::shared_ptr<InternalParentView> parent = contentParentView();
    if (const auto content = contentView()) {
        platform::ui::Window *window = parentWindow();
        // With a fixed interface orientation, the content goes straight onto the window's root
        // view and the content parent is asked to lay out. Otherwise the content takes the content
        // parent's bounds.
        if (_hasFixedInterfaceOrientation && window) {
            window->rootView()->addSubview(content);
            parent->setNeedsLayout();
        } else {
            content->setFrame(parent->bounds());
            parent->insertSubview(content, 1);
        }
    }
    if (cameraMode()) {
        enableCamera();
        layoutPreviewLayer();
    }
    // Each appearance writes the orientation preference for the current interface orientation.
    updateInterfaceOrientation(static_cast<int>(interfaceOrientation()));
    if (const auto block = viewWillAppearBlock()) {
        block(animated);
    }
}

void ApplicationTabViewController::viewDidAppear(bool animated) {
    (void)animated;
    layoutPreviewLayer();
    // In global mode the content parent is moved over the tab's area each time the tab appears.
    if (_globalView && parentWindow()) {
        contentParentView()->setFrame(tabAreaInParentWindow());
    }
}

void ApplicationTabViewController::viewWillDisappear(bool animated) {
    if (const auto overlay = cameraOverlay()) {
        overlay->removeFromSuperview();
        setCameraOverlay(nullptr);
    }
    if (cameraMode()) {
        disableCamera();
    }
    if (const auto block = viewWillDisappearBlock()) {
        block(animated);
    }
    // With early release the content view goes here, before the disappearance. Otherwise
    // viewDidDisappear lets it go, unless the tab is in full screen.
    if (_earlyReleaseContent && contentView()) {
        releaseContentView();
    }
}

void ApplicationTabViewController::viewDidDisappear(bool animated) {
    (void)animated;
    // Leaving in full screen puts the content parent back in its previous parent and frame, clears
    // its transform and restores the overlays. The content view stays held until the next
    // viewWillAppear ends its scene.
    if (isFullScreen()) {
        const std::shared_ptr<InternalParentView> parent = contentParentView();
        if (_prevParentView) {
            _prevParentView->addSubview(parent);
        }
        parent->setTransform({});
        parent->setFrame(_prevFrame);
        if (const auto overlay = fullScreenOverlay()) {
            overlay->setAlpha(0);
        }
        if (const auto overlay = normalScreenOverlay()) {
            overlay->setAlpha(1);
        }
    } else if (const auto content = contentView()) {
        content->removeFromSuperview();
        setContentView(nullptr);
    }
}

void ApplicationTabViewController::didReceiveMemoryWarning() {}

void ApplicationTabViewController::reload(const void *sender) {
    (void)sender;
    const auto allocator = tabViewAllocator();
    if (!allocator) {
        return;
    }
    const std::shared_ptr<View> old = contentView();
    // The new content takes the old view's frame, or an empty rect when there was no old view.
    const Rect frame = old ? old->frame() : Rect{};
    // The disappear and appear blocks run with animated false around the swap, as if the tab had
    // disappeared and reappeared.
    if (const auto block = viewWillDisappearBlock()) {
        block(false);
    }
    if (old) {
        releaseContentView();
    }
    std::shared_ptr<View> content = allocator->allocInitView();
    setContentView(content);
    if (content) {
        content->setFrame(frame);
        // The new content is added last, so it lies above every other subview of the content
        // parent.
        contentParentView()->addSubview(content);
    }
    if (const auto block = viewWillAppearBlock()) {
        block(false);
    }
}

Rect ApplicationTabViewController::tabAreaInParentWindow() {
    const Rect frame = view()->frame();
    const View *superview = view()->superview();
    platform::ui::Window *window = parentWindow();
    // Without a superview or a parent window, the frame is returned unconverted.
    if (!superview || !window) {
        return frame;
    }
    // Through window coordinates: the windows of the program all cover the screen.
    const platform::ui::Point origin = superview->convertPointTo(frame.origin, nullptr);
    return {window->rootView()->convertPointFrom(origin, nullptr), frame.size};
}

void ApplicationTabViewController::animateInParentWindow(double duration,
                                                         const std::function<void()> &changes) {
    platform::ui::Window *window = parentWindow();
    platform::ui::ViewAnimator *animator = window ? window->animator() : nullptr;
    // Without a window or an animator, the changes run at once without animation.
    if (!animator) {
        changes();
        return;
    }
    platform::ui::ViewAnimator::Options options;
    options.duration = duration;
    animator->animate(options, changes);
}

void ApplicationTabViewController::releaseContentView() {
    // The caller must make sure a content view exists, since it is dereferenced without a check;
    // reload and viewWillDisappear test for it first.
    const std::shared_ptr<View> content = contentView();
    content->removeFromSuperview();
    endScene(*content);
    setContentView(nullptr);
}
