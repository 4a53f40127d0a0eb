// What a controller shows in a tab bar: a title, an image name and a tag.
#pragma once

#include <string>

namespace platform::ui {

struct TabBarItem {
    std::string title;
    std::string imageName;
    int tag = 0;
};

} // namespace platform::ui
