// What a controller shows in a navigation bar while it is on top: its title and the items
// at the bar's two ends.
#pragma once

#include "platform/ui/BarButtonItem.h"

#include <memory>
#include <string>

namespace platform::ui {

struct NavigationItem {
    std::string title;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
};

} // namespace platform::ui
