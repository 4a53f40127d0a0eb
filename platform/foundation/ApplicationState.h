// Whether the application is in the foreground or the background, and the notifications that
// announce a move between the two. Views that draw stop their frame loops when they hear
// didEnterBackground and start them again on willEnterForeground; the windows decide when the
// moves happen (all native windows minimised, the system asking).
#pragma once

#include "platform/foundation/NotificationCenter.h"

namespace platform {

class ApplicationState {
public:
    static constexpr const char *didEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char *willEnterForegroundNotification = "ApplicationWillEnterForeground";

    // Posts to the given centre, which must outlive the state.
    explicit ApplicationState(NotificationCenter &center);

    // The process's state, posting to the default notification centre; never destroyed.
    static ApplicationState &shared();

    bool isInBackground() const { return _inBackground; }

    // Each posts its notification only on an actual move, so that a second minimised window
    // or a repeated system request does not stop or start the frame loops twice.
    void enterBackground();
    void enterForeground();

private:
    NotificationCenter &_center;
    bool _inBackground = false;
};

} // namespace platform
