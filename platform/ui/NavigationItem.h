// What a controller shows in a navigation bar while it is on top: its title and the items
// at the bar's two ends. A title view stands in the title's place: the bar then shows no title
// text.
#pragma once

#include "platform/ui/BarButtonItem.h"

#include <memory>
#include <string>

namespace platform::ui {

class View;

struct NavigationItem {
    std::string title;
    std::shared_ptr<View> titleView;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
};

} // namespace platform::ui
