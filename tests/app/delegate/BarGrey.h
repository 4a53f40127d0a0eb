// The dark neutral grey of the interface's bars (the navigation bar's, the tab bar's), as the
// window tests read it back: apart from the instrument's blue behind the bars and the status
// bar's black.
#pragma once

#include "platform/image/RgbaImage.h"

#include <algorithm>

namespace delegatetest {

inline bool isBarGrey(platform::RgbaImage::Pixel pixel) {
    const int low = std::min({pixel.red, pixel.green, pixel.blue});
    const int high = std::max({pixel.red, pixel.green, pixel.blue});
    return low >= 15 && high <= 45 && high - low <= 6;
}

} // namespace delegatetest
