// The observers of each key, told outside the lock so that they may change the observers.
#include "platform/foundation/KeyValueObservable.h"

#include <vector>

namespace platform {

KeyValueObservable::ObserverToken KeyValueObservable::addObserver(std::string key,
                                                                  Observer observer, bool prior) {
    std::lock_guard lock(_mutex);
    _observers.emplace(
        _next, Entry{std::move(key), prior, std::make_shared<Observer>(std::move(observer))});
    return _next++;
}

void KeyValueObservable::removeObserver(ObserverToken token) {
    std::lock_guard lock(_mutex);
    _observers.erase(token);
}

void KeyValueObservable::tell(const std::string &key, Phase phase) {
    // Called without the lock, so that an observer may add or remove observers.
    std::vector<std::shared_ptr<const Observer>> told;
    {
        std::lock_guard lock(_mutex);
        for (const auto &[token, entry] : _observers) {
            if (entry.key == key && (phase == Phase::done || entry.prior)) {
                told.push_back(entry.observer);
            }
        }
    }
    for (const auto &observer : told) {
        (*observer)(key, phase);
    }
}

} // namespace platform
