#include "platform/ui/ViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

ViewController::~ViewController() = default;

const std::shared_ptr<View> &ViewController::view() {
    if (!_view) {
        loadView();
        assert(_view != nullptr);
        viewDidLoad();
    }
    return _view;
}

void ViewController::loadView() {
    _view = std::make_shared<View>();
    _view->setAutoresizingMask(flexibleWidth | flexibleHeight);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing == isAppearing()) {
        return;
    }
    _animated = animated;
    if (appearing) {
        view();
        _appearance = Appearance::appearing;
        viewWillAppear(animated);
    } else {
        _appearance = Appearance::disappearing;
        viewWillDisappear(animated);
    }
    for (ViewController *child : shownChildren()) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    if (_appearance == Appearance::appearing) {
        _appearance = Appearance::appeared;
        viewDidAppear(_animated);
    } else if (_appearance == Appearance::disappearing) {
        _appearance = Appearance::disappeared;
        viewDidDisappear(_animated);
    } else {
        return;
    }
    for (ViewController *child : shownChildren()) {
        child->endAppearanceTransition();
    }
}

void ViewController::switchChildren(ViewController *from, ViewController *to, bool animated,
                                    const std::function<void()> &swapViews) {
    switchChildrenAnimated(from, to, animated, [&](const std::function<void()> &finished) {
        swapViews();
        finished();
    });
}

void ViewController::switchChildrenAnimated(ViewController *from, ViewController *to, bool animated,
                                            const Transition &transition) {
    if (to != nullptr) {
        to->view();
    }
    const bool onScreen = isAppearing();
    if (onScreen && from != nullptr) {
        from->beginAppearanceTransition(false, animated);
    }
    if (onScreen && to != nullptr) {
        to->beginAppearanceTransition(true, animated);
    }
    // The children are kept alive until the transition ends: a popped one may be let go of
    // while it slides out.
    std::shared_ptr<ViewController> keptFrom = from != nullptr ? from->shared_from_this() : nullptr;
    std::shared_ptr<ViewController> keptTo = to != nullptr ? to->shared_from_this() : nullptr;
    transition([onScreen, keptFrom, keptTo] {
        if (onScreen && keptFrom) {
            keptFrom->endAppearanceTransition();
        }
        if (onScreen && keptTo) {
            keptTo->endAppearanceTransition();
        }
    });
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    const Window *window = _view ? _view->window() : nullptr;
    return window != nullptr ? window->interfaceOrientation() : InterfaceOrientation::portrait;
}

void ViewController::forEachRotating(const std::function<void(ViewController &)> &tell) {
    tell(*this);
    for (ViewController *child : shownChildren()) {
        child->forEachRotating(tell);
    }
    if (_presented) {
        _presented->forEachRotating(tell);
    }
}

void ViewController::tellWillRotate(InterfaceOrientation target, double duration) {
    forEachRotating([&](ViewController &controller) {
        controller.willRotateToInterfaceOrientation(target, duration);
    });
}

void ViewController::tellWillAnimateRotation(InterfaceOrientation target, double duration) {
    forEachRotating([&](ViewController &controller) {
        controller.willAnimateRotationToInterfaceOrientation(target, duration);
    });
}

void ViewController::tellDidRotate(InterfaceOrientation previous) {
    forEachRotating([&](ViewController &controller) {
        controller.didRotateFromInterfaceOrientation(previous);
    });
}

NavigationController *ViewController::navigationController() const {
    for (ViewController *parent = _parent; parent != nullptr; parent = parent->_parent) {
        if (auto *navigation = dynamic_cast<NavigationController *>(parent)) {
            return navigation;
        }
    }
    return nullptr;
}

TabBarController *ViewController::tabBarController() const {
    for (ViewController *parent = _parent; parent != nullptr; parent = parent->_parent) {
        if (auto *tabs = dynamic_cast<TabBarController *>(parent)) {
            return tabs;
        }
    }
    return nullptr;
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController> &controller,
                                           PresentationStyle style, bool animated) {
    if (_presented || !controller || controller->_presenting != nullptr ||
        controller.get() == this) {
        return false;
    }
    _presented = controller;
    _presentationStyle = style;
    controller->_presenting = this;
    const std::shared_ptr<View> &shown = controller->view();
    const bool covers = style == PresentationStyle::fullScreen && isAppearing();
    if (covers) {
        beginAppearanceTransition(false, animated);
    }
    if (isAppearing() || covers) {
        controller->beginAppearanceTransition(true, animated);
    }
    if (Window *window = view()->window()) {
        shown->setFrame(window->rootView()->bounds());
        window->rootView()->addSubview(shown);
    }
    controller->endAppearanceTransition();
    if (covers) {
        endAppearanceTransition();
    }
    return true;
}

void ViewController::dismissViewController(bool animated) {
    if (!_presented) {
        return;
    }
    const std::shared_ptr<ViewController> presented = std::move(_presented);
    const bool covered = _presentationStyle == PresentationStyle::fullScreen &&
                         presented->isAppearing() && !isAppearing();
    presented->beginAppearanceTransition(false, animated);
    if (covered) {
        beginAppearanceTransition(true, animated);
        endAppearanceTransition();
    }
    presented->view()->removeFromSuperview();
    presented->endAppearanceTransition();
    presented->_presenting = nullptr;
}

} // namespace platform::ui
