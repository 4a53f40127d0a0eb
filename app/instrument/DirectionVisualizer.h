// Something that shows a direction: the one operation through which the sensor visualiser turns
// its needles.
#pragma once

class DirectionVisualizer {
public:
    // Turns towards (x, y, z) over `duration` seconds (a negative duration: at the next frame).
    // Any thread.
    virtual void setDirection(float x, float y, float z, float duration) = 0;

protected:
    // Not deleted through this interface.
    ~DirectionVisualizer() = default;
};
