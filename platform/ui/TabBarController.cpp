#include "platform/ui/TabBarController.h"

#include <algorithm>

namespace platform::ui {

TabBarController::~TabBarController() {
    releaseChildren();
}

void TabBarController::releaseChildren() {
    for (const std::shared_ptr<ViewController> &child : _children) {
        setParent(*child, nullptr);
    }
}

void TabBarController::loadView() {
    ViewController::loadView();
    _bar = std::make_shared<BarView>(Rect{{0, 0}, {0, barHeight}});
    _bar->setAutoresizingMask(flexibleWidth | flexibleTopMargin);
    _bar->setOnTap([this](std::size_t place) {
        // The "More" place lists no further tabs yet: a tap on it selects nothing.
        if (_children.size() <= maximumShownTabs || place + 1 < maximumShownTabs) {
            setSelectedIndex(static_cast<int>(place));
        }
    });
    updateBar();
    view()->addSubview(_bar);
    if (selectedViewController() != nullptr) {
        placeSelected();
    }
}

void TabBarController::placeSelected() {
    const Rect bounds = view()->bounds();
    _bar->setFrame({{0, bounds.size.height - barHeight}, {bounds.size.width, barHeight}});
    const std::shared_ptr<View> &shown = selectedViewController()->view();
    shown->setFrame({{0, 0}, {bounds.size.width, std::max(0.0, bounds.size.height - barHeight)}});
    view()->insertSubviewBelow(shown, *_bar);
}

bool TabBarController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers) {
    for (const std::shared_ptr<ViewController> &controller : controllers) {
        if (!controller || controller.get() == this ||
            (controller->parentViewController() != nullptr &&
             controller->parentViewController() != this)) {
            return false;
        }
    }
    if (ViewController *from = selectedViewController()) {
        switchChildren(from, nullptr, false, [from] { from->view()->removeFromSuperview(); });
    }
    releaseChildren();
    _children = std::move(controllers);
    for (const std::shared_ptr<ViewController> &child : _children) {
        setParent(*child, this);
    }
    _selected = -1;
    setSelectedIndex(0);
    updateBar();
    return true;
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _children.size() || index == _selected) {
        return;
    }
    ViewController *from = selectedViewController();
    ViewController *to = _children[static_cast<std::size_t>(index)].get();
    _selected = index;
    switchChildren(from, to, false, [&] {
        if (from != nullptr) {
            from->view()->removeFromSuperview();
        }
        if (isViewLoaded()) {
            placeSelected();
        }
    });
    updateBar();
    if (_didSelect) {
        _didSelect(*to);
    }
}

std::vector<std::string> TabBarController::shownTitles() const {
    std::vector<std::string> titles;
    for (const std::shared_ptr<ViewController> &child : _children) {
        if (titles.size() + 1 == maximumShownTabs && _children.size() > maximumShownTabs) {
            titles.emplace_back("More");
            break;
        }
        titles.push_back(child->tabBarItem().title);
    }
    return titles;
}

std::vector<ViewController *> TabBarController::shownChildren() const {
    ViewController *selected = selectedViewController();
    return selected != nullptr ? std::vector<ViewController *>{selected}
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
        const bool selected = _selected >= 0 && (static_cast<std::size_t>(_selected) == i ||
                                                 (last && static_cast<std::size_t>(_selected) > i));
        places.push_back({titles[i], static_cast<double>(i) / titles.size(), 1.0 / titles.size(),
                          FontWeight::regular, selected, true});
    }
    _bar->setPlaces(std::move(places));
    if (_tint) {
        _bar->setTint(*_tint);
    }
}

} // namespace platform::ui
