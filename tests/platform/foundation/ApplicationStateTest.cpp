/*
 * Tests that ApplicationState posts its background and foreground notifications through the center
 * it is given only when its state really changes.
 */
#include "platform/foundation/ApplicationState.h"

#include "platform/foundation/NotificationCenterImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ApplicationState;
using platform::Notification;
using platform::NotificationCenterImpl;

namespace {

TEST(ApplicationStateTest, AnnouncesEachMoveOnce) {
    NotificationCenterImpl center;
    std::vector<std::string> heard;
    for (const char *name : {ApplicationState::didEnterBackgroundNotification,
                             ApplicationState::willEnterForegroundNotification}) {
        center.addObserver(name, [&](const Notification &note) { heard.push_back(note.name); });
    }
    ApplicationState state(center);
    // The state starts in the foreground, so this posts nothing.
    state.enterForeground(); // already there
    state.enterBackground();
    // Already in the background, so no second notification follows.
    state.enterBackground(); // a second minimised window
    EXPECT_TRUE(state.isInBackground());
    state.enterForeground();
    EXPECT_FALSE(state.isInBackground());
    // Exactly one of each, in the order of the moves.
    EXPECT_EQ(heard, (std::vector<std::string>{ApplicationState::didEnterBackgroundNotification,
                                               ApplicationState::willEnterForegroundNotification}));
}

} // namespace
