// The storage-neutral part of the preferences device: value cache, listener tables and the
// notification of changes.
#include "vorlund/framework/PreferencesDevice.h"

#include "vorlund/framework/MApplicationContext.h"

namespace vorlund::preferences {
namespace {

// MValue equality throws for empty values; an empty value here only means "nothing stored".
bool sameValue(const MValue &a, const MValue &b) {
    // Values of different types never match, so a change of type always rewrites and notifies.
    if (a.getType() != b.getType()) {
        return false;
    }
    // Two empty values of the same type match without calling operator==.
    return a.isEmpty() || a == b;
}

} // namespace

PreferencesDevice::PreferencesDevice(const MSimpleSharedPointer<MApplicationContext> &context)
    : MDevice(context) {}

PreferencesDevice::~PreferencesDevice() = default;

void PreferencesDevice::disableDriver() {
    if (!isDriverEnabled()) {
        return;
    }
    // Runs while the flag is still set, so listeners called with identifier 0 still see the driver
    // as enabled.
    firePreferenceChanged(0);
    MDevice::disableDriver();
}

void PreferencesDevice::firePreferenceChanged(MUniqueId id) {
    // The mutex is taken again inside notify, which works because it is recursive.
    MThreadMutexLock lock(_mutex);
    if (id != 0) {
        _valueCache.remove(id);
    } else {
        _valueCache.clear();
    }
    notify(id);
}

MValue PreferencesDevice::getPreference(MUniqueId id, const MValue &defaultValue) {
    MThreadMutexLock lock(_mutex);
    const MValue *cached = _valueCache.findValue(id);
    // A missing entry and an empty cached value both answer the caller's default.
    return cached && !cached->isEmpty() ? *cached : defaultValue;
}

void PreferencesDevice::setDefaultPreference(MUniqueId id, const MValue &value) {
    // Both calls are virtual, so a derived device's storage decides whether a value exists and
    // receives the write.
    if (!hasPreference(id)) {
        setPreference(id, value);
    }
}

void PreferencesDevice::setPreference(MUniqueId id, const MValue &value) {
    updateCachedValue(id, value);
}

void PreferencesDevice::updateCachedValue(MUniqueId id, const MValue &value) {
    MThreadMutexLock lock(_mutex);
    const MValue *cached = _valueCache.findValue(id);
    // An equal value neither writes nor notifies, so setting the same value twice notifies only
    // once.
    if (cached && sameValue(*cached, value)) {
        return;
    }
    _valueCache[id] = value;
    notify(id);
}

void PreferencesDevice::notify(MUniqueId id) {
    MThreadMutexLock lock(_mutex);
    // Listeners run with the mutex held and may add or remove listeners (themselves included),
    // so they are called from copies of the lists as they stood when the change happened.
    ListenerList listeners;
    // For identifier 0, only listeners registered under 0 run here, followed by the all-preference
    // listeners.
    if (const auto *list = _listenersByIdentifier.findValue(id)) {
        listeners = **list;
    }
    for (const Listener &listener : _allPreferenceListeners) {
        listeners.append(listener);
    }
    for (const Listener &listener : listeners) {
        listener->preferenceChanged(this, id);
    }
}

void PreferencesDevice::addPreferencesUpdateListener(const Listener &listener) {
    MThreadMutexLock lock(_mutex);
    _allPreferenceListeners.append(listener);
}

void PreferencesDevice::addPreferenceListener(const MUniqueId &id, const Listener &listener) {
    MThreadMutexLock lock(_mutex);
    // operator[] adds an empty holder when the identifier has none, and the next lines fill it.
    MSimpleSharedPointer<ListenerList> &list = _listenersByIdentifier[id];
    if (!list) {
        list = MSimpleSharedPointer<ListenerList>(new ListenerList);
    }
    list->append(listener);
}

void PreferencesDevice::removePreferenceListener(const MUniqueId &id, const Listener &listener) {
    MThreadMutexLock lock(_mutex);
    auto *list = _listenersByIdentifier.findValue(id);
    if (!list) {
        return;
    }
    removeListener(**list, listener);
    // Dropping the emptied list leaves notify nothing to copy for the identifier.
    if ((*list)->empty()) {
        _listenersByIdentifier.remove(id);
    }
}

void PreferencesDevice::removePreferencesUpdateListener(const Listener &listener) {
    MThreadMutexLock lock(_mutex);
    removeListener(_allPreferenceListeners, listener);
}

void PreferencesDevice::removeListener(ListenerList &list, const Listener &listener) {
    // Walking backward lets an erase leave the unvisited entries in place: [L, M, L] without L
    // erases index 2, then 0, leaving [M].
    for (uint32_t index = list.size(); index > 0; --index) {
        if (list[index - 1] == listener) {
            list.erase(index - 1);
        }
    }
}

} // namespace vorlund::preferences
