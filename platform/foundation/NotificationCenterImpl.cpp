// Name-keyed observer lists; a post calls a snapshot of the list taken under the lock.
#include "platform/foundation/NotificationCenterImpl.h"

#include <algorithm>

namespace platform {

NotificationCenterImpl &NotificationCenterImpl::defaultCenter() {
    // Allocated with new and never deleted, so static destruction at exit never destroys the
    // centre while late posters still use it; the function-local static also makes first use
    // thread-safe.
    static NotificationCenterImpl *const center = new NotificationCenterImpl;
    return *center;
}

NotificationCenter::ObserverToken NotificationCenterImpl::addObserver(std::string name,
                                                                      Observer observer) {
    std::lock_guard lock(_mutex);
    // Tokens rise from 1 under the lock, so no two registrations share one; each name's vector
    // keeps registration order for post.
    const ObserverToken token = _nextToken++;
    _observers[std::move(name)].push_back(
        {token, std::make_shared<const Observer>(std::move(observer))});
    return token;
}

void NotificationCenterImpl::removeObserver(ObserverToken token) {
    std::lock_guard lock(_mutex);
    for (auto entry = _observers.begin(); entry != _observers.end(); ++entry) {
        auto &registrations = entry->second;
        const auto removed = std::remove_if(
            registrations.begin(), registrations.end(),
            [token](const Registration &registration) { return registration.token == token; });
        if (removed != registrations.end()) {
            registrations.erase(removed, registrations.end());
            if (registrations.empty()) {
                // An emptied list leaves the map, so post never finds an empty list; the return
                // right after keeps the erased iterator from being advanced.
                _observers.erase(entry);
            }
            return;
        }
    }
}

void NotificationCenterImpl::post(const Notification &notification) {
    std::vector<Registration> snapshot;
    {
        std::lock_guard lock(_mutex);
        const auto entry = _observers.find(notification.name);
        if (entry == _observers.end()) {
            return;
        }
        // Copies the shared_ptrs, so an observer that an earlier one removes during this post
        // stays alive and is still called in it.
        snapshot = entry->second;
    }
    for (const Registration &registration : snapshot) {
        (*registration.observer)(notification);
    }
}

} // namespace platform
