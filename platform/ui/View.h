// A rectangle of a window with its own coordinate system, in a retained tree: the views a
// window shows, drawn in tree order (a view before its subviews, subviews in order, so later
// ones appear above earlier ones), hit in the reverse order, and told of touches and layout.
//
// Geometry is in points. The frame places the view in its superview's coordinates; the bounds
// have the frame's size and an origin that shifts the view's own content and subviews. The
// content scale says how many pixels a point has for content the view renders itself.
//
// Views are shared, and made with std::make_shared: the superview keeps its subviews alive, a
// subview knows its superview without keeping it, and a touch keeps the view it began on.
// Main thread only.
//
// Sections: tree | geometry | appearance | layout | hit testing and touches | first responder
// | drawing
#pragma once

#include "platform/ui/AutoresizingMask.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Colour.h"
#include "platform/ui/ContentMode.h"
#include "platform/ui/Key.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Transform.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class Window;

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(const Rect &frame = {});
    View(const View &) = delete;
    View &operator=(const View &) = delete;
    virtual ~View();

    // --- tree
    // Adding a view that has a superview moves it. A view cannot become its own descendant.
    void addSubview(const std::shared_ptr<View> &view);
    // index is clamped to the subviews' count.
    void insertSubview(const std::shared_ptr<View> &view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View> &view, const View &sibling);
    void insertSubviewBelow(const std::shared_ptr<View> &view, const View &sibling);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>> &subviews() const { return _subviews; }
    View *superview() const { return _superview; }
    // The window whose tree holds the view, or null.
    Window *window() const;
    bool isDescendantOf(const View &view) const;

    // --- geometry
    const Rect &frame() const { return _frame; }
    void setFrame(const Rect &frame);
    // The bounds have the frame's size; their origin is the view's own top-left point.
    Rect bounds() const { return {_boundsOrigin, _frame.size}; }
    void setBoundsOrigin(Point origin);
    double contentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(double scale);
    // Turns and moves the view, as drawn, hit and converted, about the centre of its frame;
    // the frame itself keeps the untransformed place.
    const Transform &transform() const { return _transform; }
    void setTransform(const Transform &transform);
    // From this view's coordinates into another view's, or the window's when view is null.
    // Both views must be in the same tree.
    Point convertPointTo(Point point, const View *view) const;
    Point convertPointFrom(Point point, const View *view) const;
    // The smallest window rectangle that holds the view's bounds.
    Rect frameInWindow() const;

    // --- appearance
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { setDrawn(_hidden, hidden); }
    float alpha() const { return _alpha; }
    void setAlpha(float alpha);
    // No colour: the view draws no background.
    const std::optional<Colour> &backgroundColour() const { return _backgroundColour; }
    void setBackgroundColour(std::optional<Colour> colour) { setDrawn(_backgroundColour, colour); }
    ContentMode contentMode() const { return _contentMode; }
    // What the window shows while a view animation runs (ViewAnimator): the frame, alpha and
    // transform
    // on their way to the values above, which are the targets at once. None: the values above.
    Rect presentedFrame() const { return _presentedFrame.value_or(_frame); }
    float presentedAlpha() const { return _presentedAlpha.value_or(_alpha); }
    void setPresentedFrame(std::optional<Rect> frame) { setDrawn(_presentedFrame, frame); }
    void setPresentedAlpha(std::optional<float> alpha) { setDrawn(_presentedAlpha, alpha); }
    Transform presentedTransform() const { return _presentedTransform.value_or(_transform); }
    void setPresentedTransform(std::optional<Transform> transform) {
        setDrawn(_presentedTransform, transform);
    }
    void setContentMode(ContentMode mode) { setDrawn(_contentMode, mode); }
    // Whether subviews are cut off at the view's bounds when drawn.
    bool clipsToBounds() const { return _clipsToBounds; }
    void setClipsToBounds(bool clips) { setDrawn(_clipsToBounds, clips); }

    // --- layout
    unsigned autoresizingMask() const { return _autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { _autoresizingMask = mask; }
    bool autoresizesSubviews() const { return _autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { _autoresizesSubviews = autoresizes; }
    // Asks for layoutSubviews before the next frame (and for that frame); a size change asks
    // by itself.
    void setNeedsLayout() {
        _needsLayout = true;
        setNeedsDisplay();
    }
    bool needsLayout() const { return _needsLayout; }
    // Lays out this view, when it asked, and then its subviews: a superview places its
    // subviews before they lay out their own.
    void layoutIfNeeded();

    // --- hit testing and touches
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { _userInteractionEnabled = enabled; }
    // Whether touches after the first that is down on the view reach it.
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    // The deepest visible, interactive view under the point (in this view's coordinates),
    // later subviews first; null when the point is outside or the view takes no touches
    // (hidden, nearly transparent, interaction off).
    virtual View *hitTest(Point point);
    virtual bool pointInside(Point point) const;
    // The touches of one callback that belong to this view. Unless overridden, they go on to
    // the superview, as to the next responder.
    virtual void touchesBegan(const TouchList &touches);
    virtual void touchesMoved(const TouchList &touches);
    virtual void touchesEnded(const TouchList &touches);
    virtual void touchesCancelled(const TouchList &touches);
    // A turn of the mouse wheel over the view, in points to scroll by (positive: the content
    // moves up, as to show what lies below). Unless overridden, it goes on to the superview.
    virtual void scrollWheel(double deltaX, double deltaY);

    // --- first responder
    // The one view of a window that takes the keys and the typed text. Becoming it asks the
    // view before it to resign first; a view that cannot (or is in no window) stays as it is.
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Keys and composed text, while first responder.
    virtual void keyDown(Key key) { (void)key; }
    virtual void insertText(std::string_view text) { (void)text; }
    // A view that stands over the whole window (an alert, a subview of the window's root view)
    // answers the keys it is answered with (Return, Escape) before the first responder hears
    // them, as a desktop's dialog takes them from the field behind it. True when it took the key.
    virtual bool answerKey(Key key) {
        (void)key;
        return false;
    }

    // --- drawing
    // Draws the view's own content (not its subviews) at its place in the window; alpha is the
    // product of the alphas from the root down to this view. The view draws its background.
    virtual void draw(Canvas &canvas, const Rect &frameInWindow, float alpha);
    // Marks the window that shows the view for the next frame: whatever changes what a view
    // draws calls it (the setters here by themselves, a subclass for its own content), so that
    // a window draws only when something changed. A view in no window marks nothing.
    void setNeedsDisplay();

protected:
    // Sets a member that what the view draws depends on; a new value marks the window.
    template <typename Member, typename Value> void setDrawn(Member &member, Value &&value) {
        if (member == value) {
            return;
        }
        member = std::forward<Value>(value);
        setNeedsDisplay();
    }
    // Places subviews and anything else that depends on the view's size.
    virtual void layoutSubviews() {}
    // Before and after the view joins a window's tree, leaves it (window null) or moves
    // between windows; before, window() still gives the old window.
    virtual void willMoveToWindow(Window *window) { (void)window; }
    virtual void didMoveToWindow() {}
    // After the view became or stopped being the first responder.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

private:
    friend class Window;

    // Puts view at index of the subviews, taking it from wherever it was.
    void attach(const std::shared_ptr<View> &view, std::size_t index);
    // The sibling's index once moving is taken out of the subviews.
    std::size_t finalIndexOf(const View &sibling, const View &moving) const;
    void detachFromSuperview();
    void setWindowOfRoot(Window *window);
    void announceWillMove(Window *window);
    void announceDidMove();
    void resizeSubviews(Size oldSize);
    // From this view's coordinates to the superview's, and to the window's.
    Transform toSuperview() const;
    Transform toWindow() const;
    void placeByMask(Size oldSuperSize, Size newSuperSize);

    std::vector<std::shared_ptr<View>> _subviews;
    View *_superview = nullptr;
    Window *_rootWindow = nullptr; // set on the root view of a window only

    Rect _frame;
    Point _boundsOrigin;
    double _contentScaleFactor = 1;
    Transform _transform;
    bool _hidden = false;
    float _alpha = 1;
    std::optional<Rect> _presentedFrame;
    std::optional<float> _presentedAlpha;
    std::optional<Transform> _presentedTransform;
    std::optional<Colour> _backgroundColour;
    ContentMode _contentMode = ContentMode::scaleToFill;
    unsigned _autoresizingMask = autoresizingNone;
    bool _clipsToBounds = false;
    bool _autoresizesSubviews = true;
    bool _needsLayout = true;
    bool _userInteractionEnabled = true;
    bool _multipleTouchEnabled = false;
};

} // namespace platform::ui
