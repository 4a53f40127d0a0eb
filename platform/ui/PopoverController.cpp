// Popovers: a transparent layer over the window that takes the taps outside the box.
#include "platform/ui/PopoverController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace platform::ui {

// Covers the root view and resizes with it; the content's view is its only subview, and it keeps
// the box only weakly, to test where a touch ended.
class PopoverController::Overlay : public View {
public:
    explicit Overlay(std::function<void()> onTapOutside) : _onTapOutside(std::move(onTapOutside)) {
        setAutoresizingMask(flexibleWidth | flexibleHeight);
    }

    void setBox(const std::shared_ptr<View> &box) { _box = box; }

    // Touches the box leaves unhandled come here too: only those outside it close it.
    void touchesBegan(const TouchList &) override {}
    void touchesEnded(const TouchList &touches) override {
        const std::shared_ptr<View> box = _box.lock();
        // Only the first touch in the list is tested, in the box's own points; one ending inside
        // the box's bounds is ignored.
        if (box && box->bounds().contains(touches.front()->locationInView(box.get()))) {
            return;
        }
        const std::function<void()> tapped = _onTapOutside; // may take the layer away
        // The callback dismisses the popover, which drops the overlay; the copied callback and
        // this reference keep both alive until the call returns.
        const std::shared_ptr<View> keep = shared_from_this();
        tapped();
    }

private:
    std::function<void()> _onTapOutside;
    std::weak_ptr<View> _box;
};

namespace {

// Where the window shows the item: its own view, or its place in a bar or toolbar.
// Where the item is shown, in the points of the window's root view (root).
std::optional<Rect> findItem(const View &view, const View &root, const BarButtonItem &item) {
    if (const auto *bar = dynamic_cast<const BarView *>(&view)) {
        if (const std::optional<Rect> place = bar->rectOfItem(item)) {
            // The bar gives its place in its own points; only the origin is converted to the
            // root's, and the size is kept.
            return Rect{bar->convertPointTo(place->origin, &root), place->size};
        }
    }
    if (const auto *toolbar = dynamic_cast<const Toolbar *>(&view)) {
        const auto &items = toolbar->items();
        // Items and slots are paired by index, stopping at the shorter list.
        for (std::size_t i = 0; i < items.size() && i < toolbar->itemSlots().size(); ++i) {
            if (items[i].get() == &item) {
                const Rect slot = toolbar->itemSlots()[i];
                return Rect{toolbar->convertPointTo(slot.origin, &root), slot.size};
            }
        }
    }
    // Depth-first over visible subviews in their order: the first match wins, and a hidden subtree
    // is never searched.
    for (const std::shared_ptr<View> &subview : view.subviews()) {
        if (!subview->isHidden()) {
            if (std::optional<Rect> found = findItem(*subview, root, item)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : _content(std::move(content)) {}

PopoverController::~PopoverController() = default;

void PopoverController::presentFromBarButtonItem(const BarButtonItem &item, Window &window,
                                                 bool animated) {
    std::optional<Rect> anchor;
    const View &root = *window.rootView();
    // A custom view counts only while it is in this window; otherwise the bars and toolbars are
    // searched.
    if (const std::shared_ptr<View> &view = item.customView(); view && view->window() == &window) {
        // In the root view's points, which turn with the interface.
        const Point topLeft = view->convertPointTo({0, 0}, &root);
        const Point bottomRight =
            view->convertPointTo({view->bounds().size.width, view->bounds().size.height}, &root);
        // A turned root view can swap the corners, so they are sorted: (100,50) and (60,80) give
        // origin (60,50), size 40 by 30.
        anchor = Rect{{std::min(topLeft.x, bottomRight.x), std::min(topLeft.y, bottomRight.y)},
                      {std::abs(bottomRight.x - topLeft.x), std::abs(bottomRight.y - topLeft.y)}};
    } else {
        anchor = findItem(root, root, item);
    }
    // With no anchor found, a zero-size rectangle at the middle of the top edge.
    presentFromRect(anchor.value_or(Rect{{root.bounds().size.width / 2, 0}, {0, 0}}), window,
                    animated);
}

void PopoverController::presentFromRect(const Rect &rect, Window &window, bool animated) {
    // A second present while one is shown does nothing, even with another anchor or window.
    if (_overlay) {
        return;
    }
    const Size windowSize = window.rootView()->bounds().size;
    const Size size{std::min(_contentSize.width, windowSize.width),
                    std::min(_contentSize.height, windowSize.height)};
    // Window 480 tall, rect bottom 100, box 300 tall: 100 + 8 + 300 = 408 fits, so the box goes
    // below at y 108.
    const bool below = rect.bottom() + arrowGap + size.height <= windowSize.height;
    const double x =
        std::clamp(rect.centre().x - size.width / 2, 0.0, windowSize.width - size.width);
    const double y =
        below ? rect.bottom() + arrowGap : std::max(0.0, rect.top() - arrowGap - size.height);
    _overlay = std::make_shared<Overlay>([this] { tappedOutside(); });
    _overlay->setFrame(window.rootView()->bounds());
    const std::shared_ptr<View> &view = _content->view();
    view->setFrame({{x, y}, size});
    _overlay->setBox(view);
    // Begin before the view enters the window and end after, so the content hears both phases
    // around it.
    _content->beginAppearanceTransition(true, animated);
    _overlay->addSubview(view);
    window.rootView()->addSubview(_overlay);
    _content->endAppearanceTransition();
    // The popover owns itself while shown, so the caller may drop its pointer; it must already be
    // held by a shared_ptr, or shared_from_this throws.
    _keepAlive = shared_from_this();
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!_overlay) {
        return;
    }
    // Moved into a local, so the self-reference goes only when this function returns.
    const std::shared_ptr<PopoverController> keep = std::move(_keepAlive);
    _content->beginAppearanceTransition(false, animated);
    _content->view()->removeFromSuperview();
    _overlay->removeFromSuperview();
    _overlay = nullptr;
    _content->endAppearanceTransition();
}

void PopoverController::tappedOutside() {
    // Dismissing drops the self-reference; this keeps the popover alive for the delegate call.
    const std::shared_ptr<PopoverController> keep = shared_from_this();
    dismissPopoverAnimated(true);
    if (_delegate != nullptr) {
        _delegate->popoverControllerDidDismissPopover(*this);
    }
}

} // namespace platform::ui
