// The time keeping of the animation controllers: where a controller stands between its start and
// end time, and the lock that keeps its owner's writes (from sensor threads) and the frame
// loop's steps (main thread) apart.
//
// Locks: the controller's mutex is taken last and held only around its own fields, never while
// another lock is taken, so it can be used under any node lock, from any thread.
#pragma once

#include "vorlund/MDateTime.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/GLAnimationController.h"

#include <functional>

namespace vorlund::opengl {

class GLComponent;

class GLAnimationControllerImpl : public GLAnimationController {
public:
    // Arms the controller: the value moves from what it is at `startTime` to the target at
    // `startTime` + `duration` seconds. A start time in the future delays the animation; a
    // negative duration makes the next step write the target.
    void start(const MDateTime &startTime, float duration);
    // The same from the framework clock's now.
    void startNow(float duration);
    // Re-arms the controller from where it stands: the value reaches the target `duration`
    // seconds after the last step (the last frame, for a controller stepped every frame). A
    // negative duration makes the next step write the target.
    void restart(float duration);

    // The animated component (or kind).
    void setTarget(const Reference &target);
    Reference getTarget() const;

    MDateTime getLastStepTime() const;
    MDateTime getEndTime() const;
    double getDuration() const;

protected:
    GLAnimationControllerImpl() = default;

    // The fraction of the remaining way to move at a step at `now`, or -1 to leave the value
    // alone; moves the last step time on to `now`. Call with the mutex held.
    float animationProgress(const MDateTime &now);

    // Runs `change` on the target component in place, under its node's lock (taken before the
    // controller's mutex), when the tree holds the target and it is a component.
    void changeTarget(const MSimpleSharedPointer<MetaStoreStruct> &tree,
                      const std::function<void(GLComponent &)> &change) const;

    mutable MThreadMutex _mutex;

private:
    Reference _target;
    MDateTime _lastStepTime;
    MDateTime _endTime;
    // 0 or less: inactive.
    double _duration = 0.0;
};

} // namespace vorlund::opengl
