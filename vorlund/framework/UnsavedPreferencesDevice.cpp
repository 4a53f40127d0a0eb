// Preferences kept in memory over stored ones that are only read.
#include "vorlund/framework/UnsavedPreferencesDevice.h"

#include <utility>

namespace vorlund::preferences {

UnsavedPreferencesDevice::UnsavedPreferencesDevice(
    const MSimpleSharedPointer<MApplicationContext> &context,
    MSimpleSharedPointer<PreferencesDevice> stored)
    : PreferencesDevice(context), _stored(std::move(stored)) {}

bool UnsavedPreferencesDevice::hasPreference(MUniqueId id) {
    {
        MThreadMutexLock lock(getMutex());
        // A written value wins over the stored one, even when it is empty.
        if (_written.findValue(id) != nullptr) {
            return true;
        }
    }
    return _stored->hasPreference(id);
}

MValue UnsavedPreferencesDevice::getPreference(MUniqueId id, const MValue &defaultValue) {
    {
        MThreadMutexLock lock(getMutex());
        if (const MValue *written = _written.findValue(id)) {
            // An empty written value is returned as it is, not replaced by the default.
            return *written;
        }
    }
    return _stored->getPreference(id, defaultValue);
}

void UnsavedPreferencesDevice::setPreference(MUniqueId id, const MValue &value) {
    MThreadMutexLock lock(getMutex());
    // The value goes only to memory and never to the stored device; it is recorded before
    // updateCachedValue notifies.
    _written[id] = value;
    updateCachedValue(id, value);
}

void UnsavedPreferencesDevice::firePreferenceChanged(MUniqueId id) {
    // The stored device drops its cache and tells its own listeners first; _written stays, so
    // written values still win.
    _stored->firePreferenceChanged(id);
    PreferencesDevice::firePreferenceChanged(id);
}

} // namespace vorlund::preferences
