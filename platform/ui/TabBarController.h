// Controllers side by side, one shown at a time above a tab bar whose tint and frame the
// owner may set: a bar the owner moved off its place along the bottom edge stays as far from
// that place through every new size. The bar shows each tab item's picture above its title, both
// in the tint where the tab is selected. Beyond five tabs the last place is "More", which shows a
// list of the tabs that have no place; choosing one there shows it (and a tap on "More" the list
// again). Selecting switches the shown child in the platform's appearance order; an index outside
// the list, negative included, is ignored. Orientation questions go to the selected controller;
// with none selected, portrait only.
#pragma once

#include "platform/ui/BarView.h"
#include "platform/ui/Colour.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <optional>

namespace platform::ui {

class TabBarController : public ViewController {
public:
    static constexpr double barHeight = 49;
    // Beyond this many tabs the last place shows "More".
    static constexpr std::size_t maximumShownTabs = 5;

    TabBarController() = default;
    ~TabBarController() override;

    // Replaces the children; the first one is selected. Controllers in another container are
    // refused (nothing changes).
    bool setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    const std::vector<std::shared_ptr<ViewController>> &viewControllers() const {
        return _children;
    }
    // -1 when nothing is selected.
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const {
        return _selected < 0 ? nullptr : _children[static_cast<std::size_t>(_selected)].get();
    }
    // The titles the bar shows: "More" in the last place when there are too many tabs.
    std::vector<std::string> shownTitles() const;
    // Shows the list of the tabs beyond the bar's places, as a tap on "More" does.
    void showMoreList();
    bool isShowingMoreList() const { return _showingMore; }
    const std::shared_ptr<BarView> &tabBar() {
        view();
        return _bar;
    }
    const std::optional<Colour> &tintColour() const { return _tint; }
    void setTintColour(std::optional<Colour> tint);
    void setDidSelect(std::function<void(ViewController &)> handler) {
        _didSelect = std::move(handler);
    }

    unsigned supportedInterfaceOrientations() const override;

protected:
    void loadView() override;
    std::vector<ViewController *> shownChildren() const override;

private:
    class MoreList;

    void releaseChildren();
    // The child whose view shows: the selected one, or the "More" list.
    ViewController *shownChild() const;
    void show(ViewController *to);
    void place(ViewController &child);
    // Sizes the child's view to the container's bounds above the bar's place.
    void frame(ViewController &child);
    // Shows the tabs' pictures and titles with the selected one highlighted.
    void updateBar();

    std::vector<std::shared_ptr<ViewController>> _children;
    int _selected = -1;
    std::shared_ptr<MoreList> _moreList;
    bool _showingMore = false;
    std::shared_ptr<BarView> _bar;
    std::optional<Colour> _tint;
    std::function<void(ViewController &)> _didSelect;
};

} // namespace platform::ui
