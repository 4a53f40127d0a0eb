// A popover: a controller's view in a box next to what it came from (a bar button item or a
// rectangle of the window), above everything else. A tap outside the box closes it and tells
// the delegate once; closing it from code tells nobody. It covers nothing, so no other
// controller hears of its appearance; its own content does. A shown popover keeps itself alive.
#pragma once

#include "platform/ui/Rect.h"

#include <memory>

namespace platform::ui {

class BarButtonItem;
class PopoverController;
class View;
class ViewController;
class Window;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual void popoverControllerDidDismissPopover(PopoverController &) {}
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    static constexpr double arrowGap = 8;

    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();

    ViewController &contentViewController() const { return *_content; }
    Size popoverContentSize() const { return _contentSize; }
    void setPopoverContentSize(Size size) { _contentSize = size; }
    // Not kept alive by the popover.
    void setDelegate(PopoverControllerDelegate *delegate) { _delegate = delegate; }
    bool isPopoverVisible() const { return _overlay != nullptr; }

    // Below the item where the window shows it (a toolbar's or navigation bar's item, or the
    // item's own view); under the window's top centre when it shows it nowhere.
    void presentFromBarButtonItem(const BarButtonItem &item, Window &window, bool animated);
    // Below the rectangle (window points), or above it when there is no room below.
    void presentFromRect(const Rect &rect, Window &window, bool animated);
    void dismissPopoverAnimated(bool animated);

private:
    class Overlay;
    void tappedOutside();

    std::shared_ptr<ViewController> _content;
    Size _contentSize{320, 480};
    PopoverControllerDelegate *_delegate = nullptr;
    std::shared_ptr<Overlay> _overlay;
    std::shared_ptr<PopoverController> _keepAlive;
};

} // namespace platform::ui
