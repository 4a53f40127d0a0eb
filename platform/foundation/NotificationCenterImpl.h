// The process's notification centre: observers kept by name and called synchronously on the
// thread that posts.
#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class NotificationCenterImpl final : public NotificationCenter {
public:
    // The centre the whole program posts to; never destroyed.
    static NotificationCenterImpl &defaultCenter();

    ObserverToken addObserver(std::string name, Observer observer) override;
    void removeObserver(ObserverToken token) override;
    // Observers run without the centre's lock, so they may post, add and remove observers.
    void post(const Notification &notification) override;

private:
    struct Registration {
        ObserverToken token;
        std::shared_ptr<const Observer> observer;
    };

    std::mutex _mutex;
    ObserverToken _nextToken = 1;
    std::map<std::string, std::vector<Registration>, std::less<>> _observers;
};

} // namespace platform
