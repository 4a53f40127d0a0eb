// Where the instrument's parts lie in its viewport, upright (the needle above the controls) or
// wide (the controls beside the needle), in units of the upright instrument's width: x to the
// right, y downward, the same units the container skin is drawn in. The skin places everything
// upright; the wide arrangement moves the head-up displays with the needle and the controls as
// one block, so that a turned device keeps its buttons at the size they have upright.
#pragma once

#include <cstdint>
#include <utility>

struct InstrumentArrangement {
    // The frame the viewport shows: its width and height in units.
    float width;
    float height;
    // How far the head-up displays (with the needle) and the controls (buttons, read-out, unit
    // and hold) lie from their upright place.
    std::pair<float, float> headUpOffset;
    std::pair<float, float> controlsOffset;
    // The needle's square viewport: margins as fractions of the instrument viewport and the
    // vertical alignment, as MViewportLayout takes them.
    float needleLeft;
    float needleRight;
    float needleTop;
    int32_t needleVAlign;

    static const InstrumentArrangement upright;
    static const InstrumentArrangement wide;

    // Height / width of the frame.
    float aspect() const { return height / width; }
    // Pixels per unit in a canvas of `width` x `height` pixels.
    float unitIn(int32_t canvasWidth, int32_t canvasHeight) const;
    // The arrangement that shows the instrument larger in a canvas of that size.
    static const InstrumentArrangement &forCanvas(int32_t canvasWidth, int32_t canvasHeight);
    // The arrangement of an instrument viewport placed for it: wide when wider than tall.
    static const InstrumentArrangement &ofViewport(int32_t width, int32_t height);

    // A point of the controls, as fractions of this frame, in fractions of the upright frame:
    // where the same spot of the same control lies upright.
    std::pair<float, float> uprightControlPoint(float u, float v) const;
};
