// The instrument's two arrangements and the choice between them.
#include "app/instrument/InstrumentArrangement.h"

#include <algorithm>

// Upright: the skin's own frame, 364 / 320; the needle's square at 40 % of the height, as wide as
// 0.8 of the width or 0.6 of the height.
const InstrumentArrangement InstrumentArrangement::upright{
    1.0f, 1.1375f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0.1f, 0.1f, 0.4f, -1};

// Wide: the needle's square fills the frame's height at its left (its centre at 0.34, 0.32); the
// controls (0.14 to 0.84 across, 0.876 to 1.16 down upright) sit to its right, centred on the
// same height. 1.46 x 0.64 leaves a phone's landscape canvas (480 x 207 points) its upright unit.
const InstrumentArrangement InstrumentArrangement::wide{
    1.46f, 0.64f, {-0.16f, -0.135f}, {0.58f, -0.68f}, 0.02f / 1.46f, 1.0f - 0.66f / 1.46f, 0.0f, 0};

float InstrumentArrangement::unitIn(int32_t canvasWidth, int32_t canvasHeight) const {
    return std::min(static_cast<float>(canvasWidth) / width,
                    static_cast<float>(canvasHeight) / height);
}

const InstrumentArrangement &InstrumentArrangement::forCanvas(int32_t canvasWidth,
                                                              int32_t canvasHeight) {
    return wide.unitIn(canvasWidth, canvasHeight) > upright.unitIn(canvasWidth, canvasHeight)
               ? wide
               : upright;
}

const InstrumentArrangement &InstrumentArrangement::ofViewport(int32_t width, int32_t height) {
    return width > height ? wide : upright;
}

std::pair<float, float> InstrumentArrangement::uprightControlPoint(float u, float v) const {
    return {(u * width - controlsOffset.first) / upright.width,
            (v * height - controlsOffset.second) / upright.height};
}
