// A colour animation: each 8-bit channel moves by the step's fraction of its remaining way.
#include "vorlund/framework/opengl/GLColorAnimationController.h"

#include "vorlund/framework/opengl/GLComponent.h"

namespace vorlund::opengl {

void GLColorAnimationController::setTargetColor(int64_t color) {
    MThreadMutexLock lock(_mutex);
    _targetColor = color;
}

int64_t GLColorAnimationController::getTargetColor() const {
    MThreadMutexLock lock(_mutex);
    return _targetColor;
}

void GLColorAnimationController::step(const MSimpleSharedPointer<MetaStoreStruct> &tree,
                                      const MetaObject &, const MDateTime &frameTime) {
    changeTarget(tree, [&](GLComponent &component) {
        float progress;
        int64_t target;
        {
            // The controller's mutex is held only while progress and target are read. The channel
            // arithmetic runs under the node lock alone.
            MThreadMutexLock lock(_mutex);
            progress = animationProgress(frameTime);
            target = _targetColor;
        }
        if (progress < 0.0f) {
            return;
        }
        int64_t color = 0;
        // The four channels sit at shifts 0, 8, 16 and 24. Each value is truncated toward zero.
        // Example: current 0, goal 255, progress 0.5 gives 127.5, stored as 127. The colour is
        // rebuilt from 0, so any bits above 32 are cleared.
        for (int shift = 0; shift < 32; shift += 8) {
            const auto current = static_cast<double>((component.color >> shift) & 0xff);
            const auto goal = static_cast<float>((target >> shift) & 0xff);
            const auto channel = static_cast<float>((1.0 - progress) * current + progress * goal);
            color |= static_cast<int64_t>(channel) << shift;
        }
        component.color = color;
    });
}

void GLColorAnimationController::finish(const MSimpleSharedPointer<MetaStoreStruct> &tree) {
    // All 64 bits of the target colour are written, not only its four channels. The default target
    // of -1 sets every bit.
    changeTarget(tree, [&](GLComponent &component) { component.color = getTargetColor(); });
}

} // namespace vorlund::opengl
