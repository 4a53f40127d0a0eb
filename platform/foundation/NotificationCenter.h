// Notifications: named messages that any part of the program posts and any part observes, as the
// framework and the shell use them. An interface without any library behind it, so that the
// framework can post without linking the platform; NotificationCenterImpl is the centre.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace platform {

struct Notification {
    std::string name;
    // The object the notification is about, as text (a preference's key, for instance).
    std::string object;
    std::map<std::string, std::string> userInfo;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification &)>;
    using ObserverToken = uint64_t;

    virtual ~NotificationCenter() = default;

    // Observers of a name are called on the posting thread, in order of registration.
    virtual ObserverToken addObserver(std::string name, Observer observer) = 0;
    // After this returns the observer is not called by later posts.
    virtual void removeObserver(ObserverToken token) = 0;
    virtual void post(const Notification &notification) = 0;
};

} // namespace platform
