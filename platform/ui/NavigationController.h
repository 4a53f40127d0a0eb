// A stack of controllers of which the top one shows, under a navigation bar (which may be
// hidden). Pushing and popping switch the shown child in the platform's appearance order and
// then tell the did-show handler. Animated, they slide the screens on the window's view
// animator, and the did callbacks come when the slide ends; a push or pop while one slides (a
// tap on the screen coming in) takes the slide over, and a screen it brings back stays.
// Orientation questions go to the visible controller (the top one, or what it presents),
// status-bar questions to the top one; an empty stack allows portrait only.
#pragma once

#include "platform/ui/BarView.h"
#include "platform/ui/Colour.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <optional>

namespace platform::ui {

class ViewAnimator;

class NavigationController : public ViewController {
public:
    static constexpr double barHeight = 44;
    // How long an animated push or pop slides, when the window has a view animator.
    static constexpr double transitionDuration = 0.35;

    explicit NavigationController(std::shared_ptr<ViewController> root = {});
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>> &viewControllers() const { return _stack; }
    ViewController *topViewController() const {
        return _stack.empty() ? nullptr : _stack.back().get();
    }
    ViewController *visibleViewController() const;
    const std::shared_ptr<BarView> &navigationBar() {
        view();
        return _bar;
    }

    // A controller already in a container is refused.
    bool pushViewController(const std::shared_ptr<ViewController> &controller, bool animated);
    // The root controller stays; popping it gives null.
    std::shared_ptr<ViewController> popViewController(bool animated);

    bool isNavigationBarHidden() const { return _barHidden; }
    void setNavigationBarHidden(bool hidden);
    int barStyle() const { return _barStyle; }
    void setBarStyle(int style) { _barStyle = style; }
    const std::optional<Colour> &tintColour() const { return _tint; }
    void setTintColour(std::optional<Colour> tint);
    void setDidShow(std::function<void(ViewController &, bool animated)> handler) {
        _didShow = std::move(handler);
    }

    // Where the bar's three places go, in points: the buttons at the ends as wide as their
    // content, but no more than a third of the bar each (half while there is no title), and
    // the title centred on the bar where it clears them, else centred between them and no
    // wider than the room between them.
    struct BarLayout {
        double leftWidth;
        double titleLeft;
        double titleWidth;
        double rightWidth;
    };
    static BarLayout layOutBar(double barWidth, double left, double title, double right);
    // The room a button's title or glyph keeps at each side.
    static constexpr double buttonPadding = 8;
    // The least width of a button's place: a glyph alone still takes a finger's tap.
    static constexpr double minimumButtonWidth = 44;
    // The back button reads the previous screen's title after the arrow; where that is too
    // long for a third of the bar, the main bundle's text for this key.
    static constexpr const char *backArrow = "< ";
    static constexpr const char *backTitleKey = "Back";
    static std::string backTitle();

    unsigned supportedInterfaceOrientations() const override;
    int preferredStatusBarStyle() const override;
    bool prefersStatusBarHidden() const override;

protected:
    void loadView() override;
    std::vector<ViewController *> shownChildren() const override;

private:
    Rect contentFrame();
    // Where the bar's top is in the view: below the window's status bar where it reaches it.
    double barTop();
    void placeBar();
    // forward: a push; else a pop.
    void show(ViewController *from, bool animated, bool forward);
    void slide(ViewAnimator &animator, const std::shared_ptr<View> &from,
               const std::shared_ptr<View> &to, bool forward, std::function<void()> finished);
    // Shows the top controller's navigation item: left item, title, right item.
    void updateBar();
    // Sizes the bar's places for what they show and the bar's width.
    void layOutPlaces();
    // Whether the bar's left place leads back to the screen below the top one.
    bool isBackPlace(const NavigationItem &item) const;
    // What a controller's screen is called in the bar.
    static std::string titleOf(const ViewController &controller);
    // The items' own views, in the bar at its ends.
    void placeCustomViews();
    static constexpr double customViewMargin = 5;

    std::vector<std::shared_ptr<ViewController>> _stack;
    std::shared_ptr<BarView> _bar;
    std::vector<std::shared_ptr<View>> _barCustomViews;
    bool _barHidden = false;
    int _barStyle = 0;
    std::optional<Colour> _tint;
    std::function<void(ViewController &, bool)> _didShow;
};

} // namespace platform::ui
