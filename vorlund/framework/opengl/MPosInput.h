// One touch point in window pixels (origin top left, y downward), with the touch's identifier and
// where it was at the previous report.
#pragma once

#include <cstdint>

namespace vorlund::opengl {

struct MPosInput {
    float x = 0.0f;
    float y = 0.0f;
    int32_t touchId = 0;
    float previousX = 0.0f;
    float previousY = 0.0f;
};

} // namespace vorlund::opengl
