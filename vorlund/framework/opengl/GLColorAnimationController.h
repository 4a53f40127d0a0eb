// Moves a component's colour toward a target colour, each of the four 8-bit channels on its own.
#pragma once

#include "vorlund/framework/opengl/GLAnimationControllerImpl.h"

#include <cstdint>

namespace vorlund::opengl {

class GLColorAnimationController : public GLAnimationControllerImpl {
public:
    GLColorAnimationController() = default;

    // In the form of a component's `color`: 0xRRGGBBAA in the low 32 bits.
    void setTargetColor(int64_t color);
    int64_t getTargetColor() const;

    // The component's `color` ends with the target's four channels and a high half of 0.
    void step(const MSimpleSharedPointer<MetaStoreStruct> &tree, const MetaObject &window,
              const MDateTime &frameTime) override;
    // Writes all 64 bits of the target colour.
    void finish(const MSimpleSharedPointer<MetaStoreStruct> &tree) override;

private:
    int64_t _targetColor = -1;
};

} // namespace vorlund::opengl
