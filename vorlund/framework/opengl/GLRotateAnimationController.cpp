// A rotation animation: the shorter way round the period, with the stored angle kept as a
// remainder of the period.
#include "vorlund/framework/opengl/GLRotateAnimationController.h"

#include "vorlund/framework/opengl/GLComponent.h"

#include <cmath>

namespace vorlund::opengl {

namespace {

// The angle brought into 0 to 360: a negative one into [0, 360), one above 360 into (0, 360].
// A remainder, so that huge angles and infinities cost one operation (infinities give no number,
// which is then not written).
float wrapped(float angle) {
    if (angle < 0.0f) {
        angle = std::fmod(angle, 360.0f);
        return angle < 0.0f ? angle + 360.0f : angle + 0.0f; // + 0 turns -0 into 0
    }
    if (angle > 360.0f) {
        angle = std::fmod(angle, 360.0f);
        return angle == 0.0f ? 360.0f : angle;
    }
    return angle;
}

// (1 - p) × from in double, p × to in single precision, the sum in single precision.
float interpolated(float progress, float from, float to) {
    return static_cast<float>((1.0 - progress) * from + progress * to);
}

} // namespace

void GLRotateAnimationController::setTargetAngle(float angle) {
    MThreadMutexLock lock(_mutex);
    _targetAngle = angle;
}

float GLRotateAnimationController::getTargetAngle() const {
    MThreadMutexLock lock(_mutex);
    return _targetAngle;
}

void GLRotateAnimationController::setPeriod(float period) {
    MThreadMutexLock lock(_mutex);
    _period = period;
}

void GLRotateAnimationController::setWrap(bool wrap) {
    MThreadMutexLock lock(_mutex);
    _wrap = wrap;
}

void GLRotateAnimationController::step(const MSimpleSharedPointer<MetaStoreStruct> &tree,
                                       const MetaObject &, const MDateTime &frameTime) {
    changeTarget(tree, [&](GLComponent &component) {
        float progress, target, period;
        bool wrap;
        {
            MThreadMutexLock lock(_mutex);
            progress = animationProgress(frameTime);
            target = _targetAngle;
            period = _period;
            wrap = _wrap;
        }
        if (progress < 0.0f) {
            return;
        }
        float angle = wrap ? wrapped(component.rotation) : component.rotation;
        float rotation;
        if (period == 0.0f) {
            rotation = interpolated(progress, angle, target);
        } else {
            // Remainders toward zero of both angles; then the goal that lies the shorter way.
            angle = std::fmod(angle, period);
            float goal = std::fmod(target, period);
            if (goal - angle > period / 2) {
                goal -= period;
            } else if (goal - angle < -period / 2) {
                goal += period;
            }
            rotation = interpolated(progress, angle, goal);
        }
        if (!std::isnan(rotation)) {
            component.rotation = rotation;
        }
    });
}

void GLRotateAnimationController::finish(const MSimpleSharedPointer<MetaStoreStruct> &tree) {
    changeTarget(tree, [&](GLComponent &component) { component.rotation = getTargetAngle(); });
}

} // namespace vorlund::opengl
