/*
 * Tests that observers registered for a name are called with the posted notification's object and
 * user info, in the order they were added, and that a post to a name nobody observes calls
 * nothing. A removed token stops only its own observer, and removing it a second time changes
 * nothing. Observers run on the thread that posts, and may post or register from inside their call
 * without a deadlock.
 */
#include "platform/foundation/NotificationCenterImpl.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenterImpl;

namespace {

TEST(NotificationCenterImplTest, ObserversOfTheNameAreCalledInOrderOfRegistration) {
    NotificationCenterImpl center;
    std::vector<std::string> calls;
    center.addObserver("A", [&](const Notification &n) { calls.push_back("first " + n.object); });
    center.addObserver("B", [&](const Notification &n) { calls.push_back("other " + n.object); });
    // The at lookup throws when the key is absent, so this relies on the post below supplying
    // "key".
    center.addObserver(
        "A", [&](const Notification &n) { calls.push_back("second " + n.userInfo.at("key")); });
    center.post({"A", "obj", {{"key", "k"}}});
    EXPECT_EQ(calls, (std::vector<std::string>{"first obj", "second k"}));
    calls.clear();
    // "C" has no observers, so the list stays empty.
    center.post({"C", "", {}});
    EXPECT_TRUE(calls.empty());
}

TEST(NotificationCenterImplTest, RemovedObserversAreNotCalledAgain) {
    NotificationCenterImpl center;
    int kept = 0;
    int removed = 0;
    center.addObserver("A", [&](const Notification &) { ++kept; });
    const auto token = center.addObserver("A", [&](const Notification &) { ++removed; });
    center.post({"A", "", {}});
    center.removeObserver(token);
    center.removeObserver(token); // twice changes nothing
    center.post({"A", "", {}});
    // The kept observer heard both posts; the removed one heard only the first.
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(removed, 1);
}

TEST(NotificationCenterImplTest, ObserversRunOnThePostingThreadAndMayUseTheCentre) {
    NotificationCenterImpl center;
    std::thread::id observedOn;
    int inner = 0;
    center.addObserver("inner", [&](const Notification &) { ++inner; });
    center.addObserver("outer", [&](const Notification &) {
        observedOn = std::this_thread::get_id();
        // Posting and registering from an observer must not deadlock.
        center.post({"inner", "", {}});
        center.addObserver("late", [](const Notification &) {});
    });
    // Posting from a thread of its own shows the observer runs where the post is made, not on the
    // test's thread.
    std::thread poster([&] { center.post({"outer", "", {}}); });
    // The id is read before join, because a joined std::thread no longer reports its thread's id.
    const auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(observedOn, posterId);
    EXPECT_EQ(inner, 1);
}

} // namespace
