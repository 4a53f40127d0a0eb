// A colour with straight (not premultiplied) alpha, each channel from 0 to 1.
#pragma once

namespace platform::ui {

struct Colour {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    friend bool operator==(const Colour &, const Colour &) = default;
};

} // namespace platform::ui
