// A size boxed as an object, for lists and dictionaries that hold objects only.
#pragma once

#include "platform/ui/Size.h"

class NSSize {
public:
    NSSize() = default;
    explicit NSSize(platform::ui::Size size) : _size(size) {}

    platform::ui::Size size() const { return _size; }
    void setSize(platform::ui::Size size) { _size = size; }

private:
    platform::ui::Size _size;
};
