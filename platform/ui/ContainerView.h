// The own view of a container controller: it lays out the child it shows again whenever its
// size changes, so that a child placed while the container had no size yet (a container's view
// is made before its parent gives it one) ends up where the container's size says, and, when
// asked, whenever the window's status bar shows or hides.
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <utility>

namespace platform::ui {

class ContainerView : public View {
public:
    explicit ContainerView(std::function<void()> placeChild) : _placeChild(std::move(placeChild)) {
        setAutoresizingMask(flexibleWidth | flexibleHeight);
    }

    // Whether the child's place depends on the window's status bar (a navigation bar that
    // starts below it): the window lays such containers out again when it shows or hides.
    bool followsStatusBar() const { return _followsStatusBar; }
    void setFollowsStatusBar(bool follows) { _followsStatusBar = follows; }

protected:
    void layoutSubviews() override { _placeChild(); }

private:
    std::function<void()> _placeChild;
    bool _followsStatusBar = false;
};

} // namespace platform::ui
