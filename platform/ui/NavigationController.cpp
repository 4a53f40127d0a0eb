/*
 * Keeps a stack of view controllers and shows only the top one, below a bar with three places: the
 * left item or a back button, the title, and the right item. Pushing and popping change the stack
 * and each child's parent link. show() then swaps the top controller's view into the container,
 * sliding it with the window's animator when asked, and updateBar() rebuilds the bar's places from
 * the new top's navigation item. The container's layout callback puts the bar back below the
 * status bar and refits the top view to the content frame. layOutPlaces() turns the measured
 * widths of the places into fractions of the bar's width.
 */
#include "platform/ui/NavigationController.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/ContainerView.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform::ui {

// A null root leaves the stack empty; a non-null root becomes its first entry, with this
// controller as its parent.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        setParent(*root, this);
        _stack.push_back(std::move(root));
    }
}

NavigationController::~NavigationController() {
    // Clears each child's parent link, so that no child still points at this controller once it is
    // destroyed.
    for (const std::shared_ptr<ViewController> &child : _stack) {
        setParent(*child, nullptr);
    }
}

ViewController *NavigationController::visibleViewController() const {
    ViewController *top = topViewController();
    // A controller that the top one presents counts as the visible one. Only one level of
    // presentation is followed.
    if (top != nullptr && top->presentedViewController() != nullptr) {
        return top->presentedViewController();
    }
    return top;
}

void NavigationController::loadView() {
    // The callback holds the controller only weakly and does nothing once it is gone. It refits
    // the top view only while that view still sits in this container.
    auto container =
        std::make_shared<ContainerView>([weak = std::weak_ptr<ViewController>(weak_from_this())] {
            const auto self = std::static_pointer_cast<NavigationController>(weak.lock());
            if (!self) {
                return;
            }
            self->placeBar();
            self->layOutPlaces();
            ViewController *top = self->topViewController();
            if (top != nullptr && top->isViewLoaded() &&
                top->view()->superview() == self->view().get()) {
                top->view()->setFrame(self->contentFrame());
            }
        });
    container->setFollowsStatusBar(true);
    setView(std::move(container));
    // The bar starts with zero width. flexibleWidth makes it follow the container's width, and
    // placeBar() gives it its real frame.
    _bar = std::make_shared<BarView>(Rect{{0, 0}, {0, barHeight}});
    _bar->setAutoresizingMask(flexibleWidth);
    // Place 0 is the left item, or, when there is none and a screen lies below the top, the back
    // button that pops. Place 2 is the right item. A tap on the title place does nothing.
    _bar->setOnTap([this](std::size_t place) {
        ViewController *top = topViewController();
        if (top == nullptr) {
            return;
        }
        NavigationItem &item = top->navigationItem();
        if (place == 0 && item.leftBarButtonItem) {
            item.leftBarButtonItem->tap();
        } else if (place == 0 && _stack.size() > 1) {
            popViewController(true);
        } else if (place == 2 && item.rightBarButtonItem) {
            item.rightBarButtonItem->tap();
        }
    });
    // The places are set up before the bar joins the view. The top view is then inserted below the
    // bar, so the bar draws over it.
    updateBar();
    _bar->setHidden(_barHidden);
    view()->addSubview(_bar);
    if (ViewController *top = topViewController()) {
        top->view()->setFrame(contentFrame());
        view()->insertSubviewBelow(top->view(), *_bar);
    }
}

double NavigationController::barTop() {
    // A bar that reaches up into the window's status bar starts below it.
    // Measured in the turned interface, along whose top the status bar lies.
    Window *window = view()->window();
    if (window == nullptr) {
        return 0;
    }
    // When there is a root controller and Window::windowsTurn() is false, the measure is taken
    // against the root controller's view; otherwise against the window's root view.
    const View *interface = window->rootViewController() != nullptr && !Window::windowsTurn()
                                ? window->rootViewController()->view().get()
                                : window->rootView().get();
    const double top = view()->convertPointTo({0, 0}, interface).y;
    // With a status bar inset of 20 and the container's top at 0, the bar starts at 20. A
    // container whose top is already 30 down gives 0.
    return std::max(0.0, window->statusBarInset() - top);
}

void NavigationController::placeBar() {
    _bar->setFrame({{0, barTop()}, {view()->bounds().size.width, barHeight}});
}

Rect NavigationController::contentFrame() {
    // A hidden bar leaves the whole bounds to the content; otherwise the content starts below the
    // bar. The height is clamped at zero when the container is shorter than the bar.
    const double top = _barHidden ? 0 : barTop() + barHeight;
    const Rect bounds = view()->bounds();
    return {{0, top}, {bounds.size.width, std::max(0.0, bounds.size.height - top)}};
}

std::vector<ViewController *> NavigationController::shownChildren() const {
    ViewController *top = topViewController();
    return top != nullptr ? std::vector<ViewController *>{top} : std::vector<ViewController *>{};
}

void NavigationController::show(ViewController *from, bool animated, bool forward) {
    ViewController *to = topViewController();
    // switchChildrenAnimated gets a block that does the work on the views and must call finished
    // when it is done; the did-show handler runs only after that.
    switchChildrenAnimated(from, to, animated, [&](std::function<void()> finished) {
        // The did-show handler hears of the new top controller once it is in place.
        auto shown = [self = shared_from_this(), to, animated, finished = std::move(finished)] {
            finished();
            auto &navigation = static_cast<NavigationController &>(*self);
            if (to != nullptr && navigation._didShow) {
                navigation._didShow(*to, animated);
            }
        };
        // Without a loaded view there is nothing to move, so the switch completes at once.
        if (!isViewLoaded()) {
            shown();
            return;
        }
        if (to != nullptr) {
            to->view()->setFrame(contentFrame());
            view()->insertSubviewBelow(to->view(), *_bar);
        }
        Window *window = view()->window();
        ViewAnimator *animator = window != nullptr ? window->animator() : nullptr;
        // Without animation, without an animator, or with either end missing, the old view is
        // removed at once and nothing slides.
        if (!animated || animator == nullptr || from == nullptr || to == nullptr) {
            if (from != nullptr) {
                from->view()->removeFromSuperview();
            }
            shown();
            return;
        }
        slide(*animator, from->view(), to->view(), forward, std::move(shown));
    });
    // The bar is updated for the new top controller whether or not the switch was animated.
    updateBar();
}

void NavigationController::slide(ViewAnimator &animator, const std::shared_ptr<View> &from,
                                 const std::shared_ptr<View> &to, bool forward,
                                 std::function<void()> finished) {
    // Pushing, the new screen comes in from the right over the old one, which moves a third
    // of the way left; popping runs the other way, the old screen above the new one.
    const Rect content = contentFrame();
    const double width = content.size.width;
    auto shifted = [&content](double by) {
        return Rect{{content.origin.x + by, content.origin.y}, content.size};
    };
    // When popping, the incoming view goes below the leaving one, so the leaving screen slides off
    // over it.
    if (!forward) {
        view()->insertSubviewBelow(to, *from);
    }
    // These are the starting positions. With a width of 300, a push starts the new view at x = 300
    // and a pop starts it at x = -100.
    to->setFrame(shifted(forward ? width : -width / 3));
    ViewAnimator::Options options;
    options.duration = transitionDuration;
    // The block keeps the leaving view alive but holds the controller only weakly.
    options.didStop = [weak = weak_from_this(), from, content,
                       finished = std::move(finished)](bool) {
        // A slide cut short by a turn back (a pop while the push slides) ends as the new slide
        // begins, which brings the screen that left back: that one stays where the new slide
        // takes it.
        const std::shared_ptr<ViewController> self = weak.lock();
        ViewController *top =
            self ? static_cast<NavigationController &>(*self).topViewController() : nullptr;
        // Otherwise the view that left is removed, and its frame is reset to the content frame, so
        // a later push or pop finds it unshifted.
        if (top == nullptr || !top->isViewLoaded() || top->view() != from) {
            from->removeFromSuperview();
            from->setFrame(content);
        }
        finished();
    };
    // With a width of 300, a push ends the old view at x = -100 and a pop ends it at x = 300,
    // while the new view ends at the content frame.
    animator.animate(options, [&] {
        to->setFrame(content);
        from->setFrame(shifted(forward ? -width / 3 : width));
    });
}

bool NavigationController::pushViewController(const std::shared_ptr<ViewController> &controller,
                                              bool animated) {
    // Refuses null, a controller that already has a parent (which includes any controller already
    // in this stack), and this controller itself.
    if (!controller || controller->parentViewController() != nullptr || controller.get() == this) {
        return false;
    }
    // The previous top is read before the push, so that show() knows which view to take away.
    ViewController *from = topViewController();
    setParent(*controller, this);
    _stack.push_back(controller);
    show(from, animated, true);
    return true;
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root is never popped: with fewer than two entries the answer is null and nothing
    // changes.
    if (_stack.size() < 2) {
        return nullptr;
    }
    std::shared_ptr<ViewController> popped = _stack.back();
    _stack.pop_back();
    show(popped.get(), animated, false);
    // The parent link is cleared only after show() has started the switch with the popped
    // controller as its from.
    setParent(*popped, nullptr);
    return popped;
}

void NavigationController::setNavigationBarHidden(bool hidden) {
    _barHidden = hidden;
    if (isViewLoaded()) {
        _bar->setHidden(hidden);
        placeBar();
        // A top view that its controller moved out of the container (into a window of its
        // own, for full screen) is no longer placed by it.
        ViewController *top = topViewController();
        // The top view is refitted only while this container still holds it.
        if (top != nullptr && top->view()->superview() == view().get()) {
            top->view()->setFrame(contentFrame());
        }
    }
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    const ViewController *visible = visibleViewController();
    // With no controller at all, only portrait is supported.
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

void NavigationController::setTintColour(std::optional<Colour> tint) {
    _tint = tint;
    updateBar();
}

void NavigationController::updateBar() {
    if (!_bar) {
        return;
    }
    std::vector<BarView::Place> places;
    if (ViewController *top = topViewController()) {
        const NavigationItem &item = top->navigationItem();
        // A place with no button, or with a button that has a custom view, has no title and is
        // neither highlighted nor enabled. placeCustomViews() puts the custom view there instead.
        auto button = [](const std::shared_ptr<BarButtonItem> &button, double left) {
            // An item's image stands in its title's place, as a system item's glyph does.
            return button && !button->customView()
                       ? BarView::Place{button->title(),
                                        left,
                                        0.25,
                                        FontWeight::regular,
                                        true,
                                        button->isEnabled(),
                                        button.get(),
                                        button->title().empty() ? button->systemImageName()
                                                                : std::string(),
                                        button->image()}
                       : BarView::Place{{}, left, 0.25, FontWeight::regular, false, false};
        };
        if (isBackPlace(item)) {
            // Without a left item of its own a screen above another leads back to it, by the
            // title it has; layOutPlaces() shortens that where it does not fit.
            const std::string title = titleOf(*_stack[_stack.size() - 2]);
            // When the previous screen has no title, the localized word for going back takes its
            // place.
            places.push_back({backArrow + (title.empty() ? backTitle() : title), 0, 0.25,
                              FontWeight::regular, true, true});
        } else {
            places.push_back(button(item.leftBarButtonItem, 0));
        }
        // The fractions given here are only defaults; layOutPlaces() replaces them with measured
        // ones. A title view leaves the title text empty.
        places.push_back({item.titleView ? std::string() : titleOf(*top), 0.25, 0.5,
                          FontWeight::bold, false, true});
        places.push_back(button(item.rightBarButtonItem, 0.75));
    }
    // Custom views are placed before the places are set, and layOutPlaces() reads the widths of
    // their frames.
    placeCustomViews();
    _bar->setPlaces(std::move(places));
    layOutPlaces();
    if (_tint) {
        _bar->setTint(*_tint);
    }
}

bool NavigationController::isBackPlace(const NavigationItem &item) const {
    return !item.leftBarButtonItem && _stack.size() > 1;
}

std::string NavigationController::titleOf(const ViewController &controller) {
    const std::string &title = controller.navigationItem().title;
    return title.empty() ? controller.title() : title;
}

std::string NavigationController::backTitle() {
    // Through the main bundle's table, so that every language the bundle has says it.
    const Bundle *bundle = Bundle::main();
    return bundle != nullptr ? bundle->localizedString(backTitleKey, backTitleKey, "")
                             : std::string(backTitleKey);
}

NavigationController::BarLayout NavigationController::layOutBar(double barWidth, double left,
                                                                double title, double right) {
    // Each side gets at most a third of the bar when there is a title, and half of it when there
    // is none.
    const double widest = title > 0 ? barWidth / 3 : barWidth / 2;
    left = std::min(left, widest);
    right = std::min(right, widest);
    const double between = std::max(0.0, barWidth - left - right);
    const double shown = std::min(title, between);
    // The title is centred in the whole bar when it fits between the sides, and otherwise centred
    // between them. With barWidth 300, left 100, title 150 and right 20, centring gives 75, which
    // is below 100, so the title starts at 100 + 15 = 115.
    double start = (barWidth - shown) / 2;
    if (start < left || start + shown > barWidth - right) {
        start = left + (between - shown) / 2;
    }
    return {left, start, shown, right};
}

void NavigationController::layOutPlaces() {
    ViewController *top = topViewController();
    std::vector<BarView::Place> places = _bar->places();
    const double width = _bar->frame().size.width;
    // Nothing is laid out before there is a top controller, three places and a width.
    if (top == nullptr || places.size() != 3 || width <= 0) {
        return;
    }
    const NavigationItem &item = top->navigationItem();
    auto content = [this](const BarView::Place &place, const std::shared_ptr<BarButtonItem> &button,
                          double padding) {
        // A custom view counts its width plus margins on both sides; a picture or a title counts
        // its width plus padding on both sides.
        if (button && button->customView()) {
            return button->customView()->frame().size.width + 2 * customViewMargin;
        }
        double width = 0;
        if (const std::optional<Image> &glyph = _bar->pictureOf(place)) {
            width = glyph->size().width + 2 * padding;
        } else if (!place.title.empty()) {
            width = measureText(place.title, BarView::titleSize, place.weight).width + 2 * padding;
        }
        // A button is never narrower than a finger.
        return width > 0 && place.highlighted ? std::max(width, minimumButtonWidth) : width;
    };
    if (isBackPlace(item)) {
        // The previous screen's title where it fits the button's third of the bar, else the
        // word for going back.
        const std::string title = titleOf(*_stack[_stack.size() - 2]);
        places[0].title = backArrow + title;
        // On a 300-wide bar, a back title whose button measures more than 100 is replaced by the
        // word for going back.
        if (title.empty() || content(places[0], nullptr, buttonPadding) > width / 3) {
            places[0].title = backArrow + backTitle();
        }
    }
    const BarLayout layout =
        layOutBar(width, content(places[0], item.leftBarButtonItem, buttonPadding),
                  content(places[1], nullptr, BarView::placePadding),
                  content(places[2], item.rightBarButtonItem, buttonPadding));
    // Widths become fractions of the bar. With a width of 300 and a right width of 60, the right
    // place starts at 0.8 and spans 0.2.
    places[0].left = 0;
    places[0].width = layout.leftWidth / width;
    places[1].left = layout.titleLeft / width;
    places[1].width = layout.titleWidth / width;
    places[2].left = (width - layout.rightWidth) / width;
    places[2].width = layout.rightWidth / width;
    _bar->setPlaces(std::move(places));
}

} // namespace platform::ui

namespace platform::ui {

void NavigationController::placeCustomViews() {
    // Removes only the views that are still in the bar; a view that has moved elsewhere is left
    // where it is.
    for (const std::shared_ptr<View> &view : _barCustomViews) {
        if (view->superview() == _bar.get()) {
            view->removeFromSuperview();
        }
    }
    _barCustomViews.clear();
    ViewController *top = topViewController();
    if (top == nullptr) {
        return;
    }
    // The views of the items sit at the bar's ends, centred in its height.
    const NavigationItem &item = top->navigationItem();
    const Size bar = _bar->frame().size;
    for (const auto &[button, left] :
         {std::pair{item.leftBarButtonItem, true}, std::pair{item.rightBarButtonItem, false}}) {
        if (!button || !button->customView()) {
            continue;
        }
        const std::shared_ptr<View> &view = button->customView();
        const Size size = view->frame().size;
        // Left views sit customViewMargin from the left edge and right views the same distance
        // from the right edge. The margin mask keeps each one pinned to its edge when the bar
        // widens.
        view->setFrame({{left ? customViewMargin : bar.width - customViewMargin - size.width,
                         (bar.height - size.height) / 2},
                        size});
        view->setAutoresizingMask(left ? flexibleRightMargin : flexibleLeftMargin);
        _bar->addSubview(view);
        _barCustomViews.push_back(view);
    }
}

} // namespace platform::ui
