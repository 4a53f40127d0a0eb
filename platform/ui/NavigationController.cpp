#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace platform::ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        setParent(*root, this);
        _stack.push_back(std::move(root));
    }
}

NavigationController::~NavigationController() {
    for (const std::shared_ptr<ViewController> &child : _stack) {
        setParent(*child, nullptr);
    }
}

ViewController *NavigationController::visibleViewController() const {
    ViewController *top = topViewController();
    if (top != nullptr && top->presentedViewController() != nullptr) {
        return top->presentedViewController();
    }
    return top;
}

void NavigationController::loadView() {
    ViewController::loadView();
    _bar = std::make_shared<View>(Rect{{0, 0}, {0, barHeight}});
    _bar->setAutoresizingMask(flexibleWidth);
    _bar->setHidden(_barHidden);
    view()->addSubview(_bar);
    if (ViewController *top = topViewController()) {
        top->view()->setFrame(contentFrame());
        view()->insertSubviewBelow(top->view(), *_bar);
    }
}

Rect NavigationController::contentFrame() {
    const double top = _barHidden ? 0 : barHeight;
    const Rect bounds = view()->bounds();
    return {{0, top}, {bounds.size.width, std::max(0.0, bounds.size.height - top)}};
}

std::vector<ViewController *> NavigationController::shownChildren() const {
    ViewController *top = topViewController();
    return top != nullptr ? std::vector<ViewController *>{top} : std::vector<ViewController *>{};
}

void NavigationController::show(ViewController *from, bool animated) {
    ViewController *to = topViewController();
    switchChildren(from, to, animated, [&] {
        if (!isViewLoaded()) {
            return;
        }
        if (from != nullptr) {
            from->view()->removeFromSuperview();
        }
        if (to != nullptr) {
            to->view()->setFrame(contentFrame());
            view()->insertSubviewBelow(to->view(), *_bar);
        }
    });
    if (to != nullptr && _didShow) {
        _didShow(*to, animated);
    }
}

bool NavigationController::pushViewController(const std::shared_ptr<ViewController> &controller,
                                              bool animated) {
    if (!controller || controller->parentViewController() != nullptr || controller.get() == this) {
        return false;
    }
    ViewController *from = topViewController();
    setParent(*controller, this);
    _stack.push_back(controller);
    show(from, animated);
    return true;
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (_stack.size() < 2) {
        return nullptr;
    }
    std::shared_ptr<ViewController> popped = _stack.back();
    _stack.pop_back();
    show(popped.get(), animated);
    setParent(*popped, nullptr);
    return popped;
}

void NavigationController::setNavigationBarHidden(bool hidden) {
    _barHidden = hidden;
    if (isViewLoaded()) {
        _bar->setHidden(hidden);
        if (ViewController *top = topViewController()) {
            top->view()->setFrame(contentFrame());
        }
    }
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    const ViewController *visible = visibleViewController();
    return visible != nullptr ? visible->supportedInterfaceOrientations() : orientationMaskPortrait;
}

int NavigationController::preferredStatusBarStyle() const {
    const ViewController *top = topViewController();
    return top != nullptr ? top->preferredStatusBarStyle() : 0;
}

bool NavigationController::prefersStatusBarHidden() const {
    const ViewController *top = topViewController();
    return top != nullptr && top->prefersStatusBarHidden();
}

} // namespace platform::ui
