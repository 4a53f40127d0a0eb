// Key-value observation as operations announce their state: an object says that the value of a
// key is about to change and then that it has changed, and the observers of that key hear it on
// the thread that makes the change. An observer hears the "about to change" announcement only
// when it asked for it (prior). Any thread may add and remove observers and announce changes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class KeyValueObservable {
public:
    enum class Phase { prior, done };
    using Observer = std::function<void(const std::string &key, Phase phase)>;
    using ObserverToken = std::uint64_t;

    KeyValueObservable() = default;
    KeyValueObservable(const KeyValueObservable &) = delete;
    KeyValueObservable &operator=(const KeyValueObservable &) = delete;
    virtual ~KeyValueObservable() = default;

    ObserverToken addObserver(std::string key, Observer observer, bool prior = false);
    // Later announcements do not reach the observer; one under way on another thread may still
    // finish. An observer may remove itself (or others) while it is told.
    void removeObserver(ObserverToken token);

protected:
    void willChangeValueForKey(const std::string &key) { tell(key, Phase::prior); }
    void didChangeValueForKey(const std::string &key) { tell(key, Phase::done); }

private:
    struct Entry {
        std::string key;
        bool prior;
        std::shared_ptr<const Observer> observer;
    };
    void tell(const std::string &key, Phase phase);

    std::mutex _mutex;
    std::map<ObserverToken, Entry> _observers;
    ObserverToken _next = 1;
};

} // namespace platform
