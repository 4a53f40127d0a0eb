/*
 * Keeps an ordered list of child controllers and shows one of them, or a lazily made list of the
 * overflow tabs, inside its view, rebuilding the bar's places after each change of children,
 * selection or tint. The selected index and the More flag together decide the shown child, and
 * show() reads that child before either changes, so the old view is removed and the new one placed
 * below the bar. The view's layout callback reframes only the shown child, while the bar keeps to
 * the bottom edge by its autoresizing mask. Children are parented when taken and unparented when
 * replaced or on destruction.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/ContainerView.h"
#include "platform/ui/TableViewController.h"

#include <algorithm>

namespace platform::ui {

// The list of the tabs beyond the bar's places: a tap on one shows it.
class TabBarController::MoreList : public TableViewController {
public:
    explicit MoreList(TabBarController &tabs) : _tabs(tabs) { setTitle("More"); }

    // Rows start after the bar's first four places: with seven tabs the list has three rows, and
    // row 0 is child 4.
    int numberOfRowsInSection(TableView &, int) override {
        return static_cast<int>(_tabs._children.size() - firstListed());
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &table,
                                                         IndexPath path) override {
        std::shared_ptr<TableViewCell> cell =
            TableViewController::cellForRowAtIndexPath(table, path);
        const ViewController &tab =
            *_tabs._children[firstListed() + static_cast<std::size_t>(path.row)];
        // A tab with no item title is listed under its controller's title.
        cell->textLabel().setText(tab.tabBarItem().title.empty() ? tab.title()
                                                                 : tab.tabBarItem().title);
        cell->setAccessoryType(TableViewCell::Accessory::disclosureIndicator);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView &table, IndexPath path) override {
        // The row's highlight is dropped at once because choosing a tab replaces the list; the
        // selection goes through even for the tab already selected, since the list is showing.
        table.deselectRowAtIndexPath(path, false);
        _tabs.setSelectedIndex(static_cast<int>(firstListed()) + path.row);
    }

    static std::size_t firstListed() { return maximumShownTabs - 1; }

private:
    TabBarController &_tabs;
};

// No child, nor the More list, is left with this controller as its parent.
TabBarController::~TabBarController() {
    releaseChildren();
    if (_moreList) {
        setParent(*_moreList, nullptr);
    }
}

void TabBarController::releaseChildren() {
    for (const std::shared_ptr<ViewController> &child : _children) {
        setParent(*child, nullptr);
    }
}

void TabBarController::loadView() {
    setView(
        std::make_shared<ContainerView>([weak = std::weak_ptr<ViewController>(weak_from_this())] {
            const auto self = std::static_pointer_cast<TabBarController>(weak.lock());
            ViewController *shown = self ? self->shownChild() : nullptr;
            // Only a loaded view still in this container is reframed; a child whose view has been
            // taken out is left alone.
            if (shown != nullptr && shown->isViewLoaded() &&
                shown->view()->superview() == self->view().get()) {
                self->frame(*shown);
            }
        }));
    // Along the bottom edge, and kept there by its mask alone: an owner that moves the bar off
    // its place (out of sight below the window while a tab shows full screen) and back by as
    // much later finds it as far from its place after a new size as it left it.
    const Rect bounds = view()->bounds();
    _bar = std::make_shared<BarView>(
        Rect{{0, bounds.size.height - barHeight}, {bounds.size.width, barHeight}});
    _bar->setAutoresizingMask(flexibleWidth | flexibleTopMargin);
    _bar->setStacksImages(true);
    _bar->setOnTap([this](std::size_t place) {
        // With seven tabs, place 4 opens the list; with exactly five it selects tab 4 like any
        // other place.
        if (_children.size() > maximumShownTabs && place + 1 == maximumShownTabs) {
            showMoreList();
        } else {
            setSelectedIndex(static_cast<int>(place));
        }
    });
    // The bar is filled before it joins the view, and a child selected before the view loaded is
    // placed now.
    updateBar();
    view()->addSubview(_bar);
    if (ViewController *shown = shownChild()) {
        place(*shown);
    }
}

ViewController *TabBarController::shownChild() const {
    return _showingMore ? _moreList.get() : selectedViewController();
}

void TabBarController::place(ViewController &child) {
    frame(child);
    view()->insertSubviewBelow(child.view(), *_bar);
}

void TabBarController::frame(ViewController &child) {
    const Rect bounds = view()->bounds();
    child.view()->setFrame(
        {{0, 0}, {bounds.size.width, std::max(0.0, bounds.size.height - barHeight)}});
}

bool TabBarController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers) {
    // Every controller is checked before anything changes, so a refusal leaves children, selection
    // and views as they were.
    for (const std::shared_ptr<ViewController> &controller : controllers) {
        if (!controller || controller.get() == this ||
            (controller->parentViewController() != nullptr &&
             controller->parentViewController() != this)) {
            return false;
        }
    }
    // The old shown child leaves before its parent link is cut.
    if (ViewController *from = shownChild()) {
        switchChildren(from, nullptr, false, [from] { from->view()->removeFromSuperview(); });
    }
    _showingMore = false;
    releaseChildren();
    _children = std::move(controllers);
    for (const std::shared_ptr<ViewController> &child : _children) {
        setParent(*child, this);
    }
    // Resetting to -1 keeps index 0 from being ignored as already selected and lets show() find no
    // old child; with no children nothing stays selected.
    _selected = -1;
    setSelectedIndex(0);
    updateBar();
    return true;
}

void TabBarController::setSelectedIndex(int index) {
    // Re-selecting the current tab is ignored unless the More list shows, where it brings the tab
    // back.
    if (index < 0 || static_cast<std::size_t>(index) >= _children.size() ||
        (index == _selected && !_showingMore)) {
        return;
    }
    ViewController *to = _children[static_cast<std::size_t>(index)].get();
    // show() runs before _selected changes, because it finds the old shown child through it.
    show(to);
    _selected = index;
    updateBar();
    if (_didSelect) {
        _didSelect(*to);
    }
}

void TabBarController::showMoreList() {
    if (_showingMore) {
        return;
    }
    if (!_moreList) {
        _moreList = std::make_shared<MoreList>(*this);
        setParent(*_moreList, this);
    }
    show(_moreList.get());
    updateBar();
}

void TabBarController::show(ViewController *to) {
    ViewController *from = shownChild();
    _showingMore = to == _moreList.get() && to != nullptr;
    switchChildren(from, to, false, [&] {
        if (from != nullptr) {
            from->view()->removeFromSuperview();
        }
        // Before the view loads, only the bookkeeping changes; loadView places the shown child
        // later.
        if (isViewLoaded() && to != nullptr) {
            place(*to);
        }
    });
}

std::vector<std::string> TabBarController::shownTitles() const {
    std::vector<std::string> titles;
    for (const std::shared_ptr<ViewController> &child : _children) {
        // With more than five tabs the loop stops after four titles and adds "More"; with five or
        // fewer every title is listed.
        if (titles.size() + 1 == maximumShownTabs && _children.size() > maximumShownTabs) {
            titles.emplace_back("More");
            break;
        }
        titles.push_back(child->tabBarItem().title);
    }
    return titles;
}

std::vector<ViewController *> TabBarController::shownChildren() const {
    ViewController *shown = shownChild();
    return shown != nullptr ? std::vector<ViewController *>{shown}
                            : std::vector<ViewController *>{};
}

unsigned TabBarController::supportedInterfaceOrientations() const {
    const ViewController *selected = selectedViewController();
    return selected != nullptr ? selected->supportedInterfaceOrientations()
                               : orientationMaskPortrait;
}

void TabBarController::setTintColour(std::optional<Colour> tint) {
    _tint = tint;
    updateBar();
}

void TabBarController::updateBar() {
    if (!_bar) {
        return;
    }
    const std::vector<std::string> titles = shownTitles();
    std::vector<BarView::Place> places;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const bool last = i + 1 == titles.size();
        // Example with seven tabs and tab 6 chosen from the list: no place has index 6, so the
        // last place, i = 4, is highlighted because 6 > 4; while the list shows, only that place
        // is.
        const bool selected =
            (last && _showingMore) || (!_showingMore && _selected >= 0 &&
                                       (static_cast<std::size_t>(_selected) == i ||
                                        (last && static_cast<std::size_t>(_selected) > i)));
        // The "More" place shows its title alone.
        const bool more = last && _children.size() > maximumShownTabs;
        // Each of n places takes an equal share: with five, place 2 spans 0.4 to 0.6 of the width.
        places.push_back({titles[i], static_cast<double>(i) / titles.size(), 1.0 / titles.size(),
                          FontWeight::bold, selected, true, nullptr,
                          more ? std::string() : _children[i]->tabBarItem().imageName});
    }
    _bar->setPlaces(std::move(places));
    if (_tint) {
        _bar->setTint(*_tint);
    }
}

} // namespace platform::ui
