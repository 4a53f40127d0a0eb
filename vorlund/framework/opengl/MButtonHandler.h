// The touch hot area of a widget's button with its enabled and pressed state. Widgets embed it by
// value and fill the area in whatever units they test touches in.
#pragma once

namespace vorlund::opengl {

struct MButtonHandler {
    virtual ~MButtonHandler() = default;

    // Whether the point lies in the hot area, its edges included.
    bool contains(float touchX, float touchY) const {
        return x <= touchX && touchX <= x + width && y <= touchY && touchY <= y + height;
    }

    bool enabled = true;
    bool pressed = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace vorlund::opengl
