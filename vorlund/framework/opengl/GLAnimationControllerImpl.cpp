// The progress of an animation between its last step and its end time.
#include "vorlund/framework/opengl/GLAnimationControllerImpl.h"

#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

#include <cmath>

namespace vorlund::opengl {

namespace {

bool isBefore(const MDateTime &a, const MDateTime &b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.usec < b.usec;
}

// Seconds from `from` to `to`: whole seconds in double, microseconds in single precision.
float secondsBetween(const MDateTime &from, const MDateTime &to) {
    // The whole seconds and microseconds are each subtracted in int64_t before the conversion.
    // Example: from 10 s 900000 µs to 12 s 100000 µs gives 2 + (−800000 × 1e-6) = 1.2 seconds.
    const double wholeSeconds = static_cast<double>(int64_t{to.seconds} - int64_t{from.seconds});
    const float microseconds = static_cast<float>(int64_t{to.usec} - int64_t{from.usec});
    return static_cast<float>(wholeSeconds + microseconds * 1e-6);
}

} // namespace

void GLAnimationControllerImpl::start(const MDateTime &startTime, float seconds) {
    MThreadMutexLock lock(_mutex);
    _lastStepTime = startTime;
    _endTime = MDateTime::addSeconds(startTime, seconds);
    // With a negative duration the duration is set to 1 and both times are set to zero. The next
    // step is then not before the last step time and the total is 0, so animationProgress returns
    // 1 and the target is written.
    if (seconds < 0) {
        _duration = 1.0;
        _lastStepTime = _endTime = MDateTime{};
    } else {
        _duration = seconds;
    }
}

void GLAnimationControllerImpl::restart(float seconds) {
    MThreadMutexLock lock(_mutex);
    // The new start is the last step time, so the remaining way is spread over `seconds` counted
    // from the last frame stepped.
    start(_lastStepTime, seconds);
}

void GLAnimationControllerImpl::startNow(float seconds) {
    start(MClock::nowDateTime(), seconds);
}

void GLAnimationControllerImpl::setTarget(const Reference &newTarget) {
    MThreadMutexLock lock(_mutex);
    _target = newTarget;
}

Reference GLAnimationControllerImpl::getTarget() const {
    MThreadMutexLock lock(_mutex);
    return _target;
}

MDateTime GLAnimationControllerImpl::getLastStepTime() const {
    MThreadMutexLock lock(_mutex);
    return _lastStepTime;
}

MDateTime GLAnimationControllerImpl::getEndTime() const {
    MThreadMutexLock lock(_mutex);
    return _endTime;
}

double GLAnimationControllerImpl::getDuration() const {
    MThreadMutexLock lock(_mutex);
    return _duration;
}

float GLAnimationControllerImpl::animationProgress(const MDateTime &now) {
    // Writing !(x > 0) also treats a NaN duration as inactive. A now earlier than the last step
    // time (a start set in the future) leaves the value alone.
    if (!(_duration > 0.0) || isBefore(now, _lastStepTime)) {
        return -1.0f;
    }
    const float total = secondsBetween(_lastStepTime, _endTime);
    if (total > 0.0f && isBefore(now, _endTime)) {
        // The progress is the fraction of the remaining time elapsed since the last step, applied
        // to the remaining way. Example: last step 0 s, end 2 s, a step at 0.5 s gives 0.25. The
        // next step, at 1 s, gives 0.5 / 1.5 ≈ 0.33. Both land on the straight line from start to
        // target.
        const float elapsed = secondsBetween(_lastStepTime, now);
        _lastStepTime = now;
        const float progress = elapsed / total;
        return std::isnan(progress) ? -1.0f : progress;
    }
    _lastStepTime = now;
    // From the end time on every step holds the value at the target (no controller repeats).
    return 1.0f;
}

void GLAnimationControllerImpl::changeTarget(
    const MSimpleSharedPointer<MetaStoreStruct> &tree,
    const std::function<void(GLComponent &)> &change) const {
    if (!tree) {
        return;
    }
    // A missing tree or node, or a target that is not a GLComponent, leaves everything unchanged.
    const MetaStoreStruct::NodeHandle node = tree->getNode(getTarget());
    if (!node) {
        return;
    }
    // The node's lock is taken here, before `change` takes the controller's mutex.
    MThreadMutexLock nodeLock(node->mutex);
    if (auto *component = dynamic_cast<GLComponent *>(node->object.get())) {
        change(*component);
    }
}

} // namespace vorlund::opengl
