// Foreground and background moves, announced once each.
#include "platform/foundation/ApplicationState.h"

#include "platform/foundation/NotificationCenterImpl.h"

namespace platform {

ApplicationState::ApplicationState(NotificationCenter &center) : _center(center) {}

ApplicationState &ApplicationState::shared() {
    static ApplicationState *const state =
        new ApplicationState(NotificationCenterImpl::defaultCenter());
    return *state;
}

void ApplicationState::enterBackground() {
    if (_inBackground) {
        return;
    }
    _inBackground = true;
    _center.post(Notification{didEnterBackgroundNotification, {}, {}});
}

void ApplicationState::enterForeground() {
    if (!_inBackground) {
        return;
    }
    // Observers restart their loops before the state reads as foreground, as "will enter" says.
    _center.post(Notification{willEnterForegroundNotification, {}, {}});
    _inBackground = false;
}

} // namespace platform
