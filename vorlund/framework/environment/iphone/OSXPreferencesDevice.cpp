// Preferences in the user defaults. The user defaults are reached only through the platform's
// interfaces, so the framework needs no platform library.
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "vorlund/MUniqueIdText.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/MApplicationContext.h"

namespace vorlund::preferences {

namespace {
constexpr const char *source = "vorlund/framework/environment/iphone/OSXPreferencesDevice";
}

OSXPreferencesDevice::OSXPreferencesDevice(const MSimpleSharedPointer<MApplicationContext> &context,
                                           platform::UserDefaults &userDefaults,
                                           platform::NotificationCenter &notificationCenter)
    : PreferencesDevice(context), _userDefaults(userDefaults),
      _notificationCenter(notificationCenter) {}

std::string OSXPreferencesDevice::keyFor(MUniqueId id) {
    return MUniqueIdText::write(id);
}

bool OSXPreferencesDevice::hasPreference(MUniqueId id) {
    return _userDefaults.hasObject(keyFor(id));
}

MValue OSXPreferencesDevice::getPreference(MUniqueId id, const MValue &defaultValue) {
    MThreadMutexLock lock(getMutex());
    auto &cache = getValueCache();
    if (const MValue *cached = cache.findValue(id)) {
        return cached->isEmpty() ? defaultValue : *cached;
    }
    const std::string key = keyFor(id);
    if (!_userDefaults.hasObject(key)) {
        // Remembered, so that reads of a preference nobody wrote (read for every sensor reading)
        // stay in memory; a write or a fire replaces the record.
        cache[id] = MValue();
        return defaultValue;
    }
    const std::optional<std::string> text = _userDefaults.stringForKey(key);
    if (!text || text->empty()) {
        cache[id] = defaultValue;
        return defaultValue;
    }
    // Read before anything is cached: a text that is no Reference throws and leaves no entry
    // behind, so a later read tries again instead of answering an empty value.
    const MValue value =
        defaultValue.getType() == MValue::typeBoolean
            ? MValue(_userDefaults.boolForKey(key))
            : MValue::fromString(defaultValue.getType(), MStringCRef::fromUtf8(*text));
    cache[id] = value;
    return value;
}

void OSXPreferencesDevice::setPreference(MUniqueId id, const MValue &value) {
    const std::string key = keyFor(id);
    {
        MThreadMutexLock lock(getMutex());
        bool stored = false;
        switch (value.getType()) {
        case MValue::typeBoolean:
            stored = _userDefaults.setBool(key, value.getBoolean());
            break;
        case MValue::typeShort:
            stored = _userDefaults.setInteger(key, value.getShort());
            break;
        case MValue::typeInteger:
            stored = _userDefaults.setInteger(key, value.getInteger());
            break;
        case MValue::typeFloat:
            stored = _userDefaults.setFloat(key, value.getFloat());
            break;
        case MValue::typeDouble:
            stored = _userDefaults.setDouble(key, value.getDouble());
            break;
        default:
            stored = _userDefaults.setString(key, value.toString().toUtf8());
            break;
        }
        // The user defaults refuse a text with a NUL character rather than keep a shorter one;
        // nothing is stored, cached or announced then.
        if (!stored) {
            throw MetaStoreException(
                MStringCRef(L"a preference text holding a NUL character cannot be stored"), source,
                0);
        }
        updateCachedValue(id, value);
    }
    // The user defaults save the change with the others of this turn of the run loop. Observers
    // are outside code: they do not run under the mutex that sensor threads wait on for every
    // reading.
    _notificationCenter.post({preferenceChangedNotification, key, {{"key", key}}});
}

} // namespace vorlund::preferences
