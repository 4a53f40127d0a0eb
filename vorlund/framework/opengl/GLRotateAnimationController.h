// Turns a component's rotation toward a target angle, the shorter way round a period.
#pragma once

#include "vorlund/framework/opengl/GLAnimationControllerImpl.h"

namespace vorlund::opengl {

class GLRotateAnimationController : public GLAnimationControllerImpl {
public:
    GLRotateAnimationController() = default;

    // Degrees.
    void setTargetAngle(float angle);
    float getTargetAngle() const;
    // The period of the angle for the choice of the shorter way; 0 turns the choice off.
    void setPeriod(float period);
    // When set, the current rotation is first brought into the range 0 to 360.
    void setWrap(bool wrap);

    // The stored rotation becomes a remainder of the period (when there is one); a result that
    // is not a number is not written.
    void step(const MSimpleSharedPointer<MetaStoreStruct> &tree, const MetaObject &window,
              const MDateTime &frameTime) override;
    void finish(const MSimpleSharedPointer<MetaStoreStruct> &tree) override;

private:
    float _targetAngle = 0.0f;
    float _period = 360.0f;
    bool _wrap = false;
};

} // namespace vorlund::opengl
