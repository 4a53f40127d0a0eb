// The view tree: membership, geometry, autoresizing, layout, hit testing and touch forwarding.
#include "platform/ui/View.h"

#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cassert>

namespace platform::ui {

View::View(const Rect &frame) : _frame(frame) {}

// Subviews can outlive this view through other owners, such as a touch; clearing their back
// pointers leaves them as roots with no dangling superview.
View::~View() {
    for (const std::shared_ptr<View> &subview : _subviews) {
        subview->_superview = nullptr;
    }
}

// --- tree

void View::addSubview(const std::shared_ptr<View> &view) {
    // Appending puts the view above all its siblings: later subviews are drawn over earlier ones
    // and hit first.
    attach(view, _subviews.size());
}

void View::insertSubview(const std::shared_ptr<View> &view, std::size_t index) {
    attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View> &view, const View &sibling) {
    // finalIndexOf allows for the view leaving this list first. With [view, A, sibling], the
    // sibling ends at index 1, so view goes to 2, giving [A, sibling, view].
    attach(view, finalIndexOf(sibling, *view) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View> &view, const View &sibling) {
    attach(view, finalIndexOf(sibling, *view));
}

// Walks up to the sibling, noting whether moving sits before it. The sibling must be a subview
// here; only the assert checks this.
std::size_t View::finalIndexOf(const View &sibling, const View &moving) const {
    assert(sibling._superview == this);
    std::size_t index = 0;
    bool movingBefore = false;
    for (; _subviews[index].get() != &sibling; ++index) {
        movingBefore = movingBefore || _subviews[index].get() == &moving;
    }
    return movingBefore ? index - 1 : index;
}

// The will-move announcement comes before detaching, so that willMoveToWindow still sees the old
// window(). The index is clamped only after detaching, since a move within this view shrinks
// _subviews by one. keep holds ownership while detach erases the old superview's reference.
void View::attach(const std::shared_ptr<View> &view, std::size_t index) {
    assert(view && view.get() != this);
    assert(!isDescendantOf(*view));
    const std::shared_ptr<View> keep = view; // alive while it moves between superviews
    Window *const oldWindow = view->window();
    Window *const newWindow = window();
    const bool changesWindow = oldWindow != newWindow;
    if (changesWindow) {
        view->announceWillMove(newWindow);
    }
    view->detachFromSuperview();
    index = std::min(index, _subviews.size());
    _subviews.insert(_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->_superview = this;
    if (changesWindow) {
        view->announceDidMove();
    }
    // The old window loses the view, so it is redrawn. The new window is marked by
    // view->setNeedsDisplay, which resolves window() after the move.
    if (oldWindow != nullptr && changesWindow) {
        oldWindow->setNeedsDisplay();
    }
    view->setNeedsDisplay();
}

void View::removeFromSuperview() {
    if (_superview == nullptr) {
        return;
    }
    // detach erases the superview's reference, which may be the last owner; keep stops this view
    // being destroyed mid-call.
    const std::shared_ptr<View> keep = shared_from_this();
    Window *const oldWindow = window();
    // A view in a windowless tree leaves with no callbacks at all.
    if (oldWindow != nullptr) {
        announceWillMove(nullptr);
    }
    detachFromSuperview();
    if (oldWindow != nullptr) {
        announceDidMove();
        oldWindow->setNeedsDisplay();
    }
}

// Only unlinks; callers announce any change of window. The erase relies on the superview's list
// holding this view.
void View::detachFromSuperview() {
    if (_superview == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<View>> &siblings = _superview->_subviews;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [this](const auto &sibling) { return sibling.get() == this; }));
    _superview = nullptr;
}

// Only the root stores its window, so a subtree that moves changes window without touching any of
// its views.
Window *View::window() const {
    const View *view = this;
    while (view->_superview != nullptr) {
        view = view->_superview;
    }
    return view->_rootWindow;
}

bool View::isDescendantOf(const View &view) const {
    // The loop starts at this view, so a view counts as its own descendant; attach's assert
    // thereby rejects both self-insertion and cycles.
    for (const View *ancestor = this; ancestor != nullptr; ancestor = ancestor->_superview) {
        if (ancestor == &view) {
            return true;
        }
    }
    return false;
}

// Window's entry point for giving a root view its window; setting the same window again announces
// nothing.
void View::setWindowOfRoot(Window *window) {
    assert(_superview == nullptr);
    if (window == _rootWindow) {
        return;
    }
    announceWillMove(window);
    _rootWindow = window;
    announceDidMove();
}

void View::announceWillMove(Window *window) {
    // The first responder is resigned only when the window really changes. The check works because
    // the tree has not changed yet.
    if (window != this->window() && isFirstResponder()) {
        resignFirstResponder(); // a view that leaves its window leaves its keys behind
    }
    willMoveToWindow(window);
    for (const std::shared_ptr<View> &subview : _subviews) {
        subview->announceWillMove(window);
    }
}

void View::announceDidMove() {
    // Parents are told before their subviews, matching the order of announceWillMove.
    didMoveToWindow();
    for (const std::shared_ptr<View> &subview : _subviews) {
        subview->announceDidMove();
    }
}

// --- geometry

void View::setFrame(const Rect &frame) {
    // The animator is told before _frame is overwritten, so it can record the old frame as the
    // start.
    if (ViewAnimator *animator = ViewAnimator::recording();
        animator != nullptr && frame != _frame) {
        animator->willChangeFrame(*this);
    }
    if (frame == _frame) {
        return;
    }
    const Size oldSize = _frame.size;
    _frame = frame;
    setNeedsDisplay();
    // Only a size change asks for layout and autoresizing; a move just redraws. Subviews are
    // placed using the old size.
    if (oldSize != frame.size) {
        _needsLayout = true;
        if (_autoresizesSubviews) {
            resizeSubviews(oldSize);
        }
    }
}

void View::setBoundsOrigin(Point origin) {
    setDrawn(_boundsOrigin, origin);
}

void View::setContentScaleFactor(double scale) {
    assert(scale > 0);
    if (scale != _contentScaleFactor) {
        _contentScaleFactor = scale;
        // Content rendered in pixels depends on the scale, so the view asks for layout again.
        _needsLayout = true;
        setNeedsDisplay();
    }
}

void View::setTransform(const Transform &transform) {
    if (ViewAnimator *animator = ViewAnimator::recording();
        animator != nullptr && transform != _transform) {
        animator->willChangeTransform(*this);
    }
    setDrawn(_transform, transform);
}

// Example: frame origin (10, 20) and bounds origin (0, 5) send the point (0, 5) to (10, 20). The
// transform is then applied about the frame's centre in the superview's coordinates.
Transform View::toSuperview() const {
    const Transform placed = Transform::translation(_frame.origin.x - _boundsOrigin.x,
                                                    _frame.origin.y - _boundsOrigin.y);
    return _transform.isIdentity() ? placed
                                   : placed.then(Transform::about(_frame.centre(), _transform));
}

Transform View::toWindow() const {
    Transform transform;
    for (const View *step = this; step != nullptr; step = step->_superview) {
        // Each step applies a view's own placement before its ancestors' placements. The root's
        // frame origin is included, so window coordinates are the root's superview coordinates.
        transform = transform.then(step->toSuperview());
    }
    return transform;
}

Point View::convertPointTo(Point point, const View *view) const {
    point = toWindow().apply(point);
    return view != nullptr ? view->convertPointFrom(point, nullptr) : point;
}

Point View::convertPointFrom(Point point, const View *view) const {
    if (view != nullptr) {
        point = view->convertPointTo(point, nullptr);
    }
    // Goes through window coordinates and inverts the whole chain, so every transform on the way
    // must keep the plane unflattened.
    return toWindow().inverted().apply(point);
}

Rect View::frameInWindow() const {
    return toWindow().boundingBox(bounds());
}

// --- appearance

void View::setAlpha(float alpha) {
    // Clamped before the comparison, so setting 1.5 on a view whose alpha is 1 is no change and
    // records no animation track.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (ViewAnimator *animator = ViewAnimator::recording();
        animator != nullptr && alpha != _alpha) {
        animator->willChangeAlpha(*this);
    }
    setDrawn(_alpha, alpha);
}

// --- layout

void View::resizeSubviews(Size oldSize) {
    for (const std::shared_ptr<View> &subview : _subviews) {
        subview->placeByMask(oldSize, _frame.size);
    }
}

namespace {

// One axis of autoresizing: the margin before, the size and the margin after share the change
// of the superview's size in proportion to their current lengths, among those that are
// flexible; equally when those lengths are all zero.
void resizeAxis(double &origin, double &length, double oldSuper, double newSuper,
                bool flexibleBefore, bool flexibleLength, bool flexibleAfter) {
    const double change = newSuper - oldSuper;
    const int flexibleCount = int(flexibleBefore) + int(flexibleLength) + int(flexibleAfter);
    // Example: the superview grows from 100 to 200, with origin 10, length 30 and the after margin
    // 60; only the margins are flexible. The total is 70, so origin gains 100·10/70 ≈ 14.3 and the
    // after margin takes the rest.
    if (change == 0 || flexibleCount == 0) {
        return;
    }
    const double before = origin;
    const double after = oldSuper - origin - length;
    const double total =
        (flexibleBefore ? before : 0) + (flexibleLength ? length : 0) + (flexibleAfter ? after : 0);
    auto share = [&](bool flexible, double part) {
        if (!flexible) {
            return 0.0;
        }
        return total != 0 ? change * part / total : change / flexibleCount;
    };
    origin += share(flexibleBefore, before);
    length += share(flexibleLength, length);
}

} // namespace

void View::placeByMask(Size oldSuperSize, Size newSuperSize) {
    // Going through setFrame means a subview whose size changes autoresizes its own subviews in
    // turn.
    const unsigned mask = _autoresizingMask;
    if (mask == autoresizingNone) {
        return;
    }
    Rect frame = _frame;
    resizeAxis(frame.origin.x, frame.size.width, oldSuperSize.width, newSuperSize.width,
               mask & flexibleLeftMargin, mask & flexibleWidth, mask & flexibleRightMargin);
    resizeAxis(frame.origin.y, frame.size.height, oldSuperSize.height, newSuperSize.height,
               mask & flexibleTopMargin, mask & flexibleHeight, mask & flexibleBottomMargin);
    setFrame(frame);
}

void View::layoutIfNeeded() {
    // layoutSubviews may remove this view from its superview; keep holds it until the recursion is
    // done.
    const std::shared_ptr<View> keep = shared_from_this();
    if (_needsLayout) {
        // The flag is cleared before layoutSubviews, so a setNeedsLayout during layout is kept for
        // the next pass, not lost.
        _needsLayout = false;
        layoutSubviews();
    }
    // A copy: layout may add or remove subviews.
    const std::vector<std::shared_ptr<View>> subviews = _subviews;
    for (const std::shared_ptr<View> &subview : subviews) {
        subview->layoutIfNeeded();
    }
}

// --- hit testing and touches

View *View::hitTest(Point point) {
    // pointInside is tested here first, so a part of a subview outside its superview's bounds is
    // never hit.
    if (_hidden || _alpha < 0.01f || !_userInteractionEnabled || !pointInside(point)) {
        return nullptr;
    }
    for (auto subview = _subviews.rbegin(); subview != _subviews.rend(); ++subview) {
        // The point is carried into each subview's coordinates by the inverse of its placement;
        // subviews are tried from last to first, topmost first.
        if (View *hit = (*subview)->hitTest((*subview)->toSuperview().inverted().apply(point))) {
            return hit;
        }
    }
    return this;
}

bool View::pointInside(Point point) const {
    return bounds().contains(point);
}

void View::touchesBegan(const TouchList &touches) {
    // A root view with no superview drops the touches.
    if (_superview != nullptr) {
        _superview->touchesBegan(touches);
    }
}

void View::touchesMoved(const TouchList &touches) {
    if (_superview != nullptr) {
        _superview->touchesMoved(touches);
    }
}

void View::touchesEnded(const TouchList &touches) {
    if (_superview != nullptr) {
        _superview->touchesEnded(touches);
    }
}

void View::touchesCancelled(const TouchList &touches) {
    if (_superview != nullptr) {
        _superview->touchesCancelled(touches);
    }
}

void View::scrollWheel(double deltaX, double deltaY) {
    if (_superview != nullptr) {
        _superview->scrollWheel(deltaX, deltaY);
    }
}

// --- first responder

bool View::isFirstResponder() const {
    const Window *window = this->window();
    return window != nullptr && window->firstResponder() == this;
}

bool View::becomeFirstResponder() {
    Window *window = this->window();
    if (window == nullptr || !canBecomeFirstResponder()) {
        return false;
    }
    // Already first responder: the window is left as it is and no callback runs.
    if (window->firstResponder() == this) {
        return true;
    }
    // The window is switched only after the previous responder has resigned.
    if (View *previous = window->firstResponder();
        previous != nullptr && !previous->resignFirstResponder()) {
        return false;
    }
    window->setFirstResponder(this);
    didBecomeFirstResponder();
    return true;
}

bool View::resignFirstResponder() {
    Window *window = this->window();
    // Resigning when not the first responder, or in no window, counts as success.
    if (window == nullptr || window->firstResponder() != this) {
        return true;
    }
    window->setFirstResponder(nullptr);
    didResignFirstResponder();
    return true;
}

// --- drawing

void View::setNeedsDisplay() {
    // Marks the whole window; there is no dirty rectangle.
    if (Window *window = this->window()) {
        window->setNeedsDisplay();
    }
}

void View::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    // No background colour means nothing is filled; alpha is the caller's product of ancestor
    // alphas.
    if (_backgroundColour) {
        canvas.fillRect(frameInWindow, *_backgroundColour, alpha);
    }
}

} // namespace platform::ui
