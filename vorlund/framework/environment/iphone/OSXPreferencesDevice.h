// The preferences device over the user defaults: each preference under its identifier's
// lower-case hexadecimal text, and the notification "MPreferenceChanged" after every write.
#pragma once

#include "vorlund/framework/PreferencesDevice.h"

#include <string>

namespace platform {
class NotificationCenter;
class UserDefaults;
} // namespace platform

namespace vorlund::preferences {

class OSXPreferencesDevice : public PreferencesDevice {
public:
    // The user defaults and the notification centre are the process's own and outlive the
    // device; the application context passes them in.
    OSXPreferencesDevice(const MSimpleSharedPointer<MApplicationContext> &context,
                         platform::UserDefaults &userDefaults,
                         platform::NotificationCenter &notificationCenter);

    // The notification posted after every write, with the key as object and under "key".
    static constexpr const char *preferenceChangedNotification = "MPreferenceChanged";
    // The user-defaults key of a preference: 0x98efa5025cf8edc6 is "98efa5025cf8edc6".
    static std::string keyFor(MUniqueId id);

    bool hasPreference(MUniqueId id) override;
    // From the cache; else from the user defaults, whose text is read as the default's type (a
    // Boolean default takes the user defaults' Boolean reading), and cached. A text that cannot
    // be read as a Reference throws and caches nothing.
    MValue getPreference(MUniqueId id, const MValue &defaultValue) override;
    // Stores the value (Boolean, Short, Integer, Float and Double as such, every other type as its
    // text), updates the cache and notifies listeners on a change, makes the user defaults
    // persistent and posts the notification. A value without a text form throws before anything
    // is stored.
    void setPreference(MUniqueId id, const MValue &value) override;

private:
    platform::UserDefaults &_userDefaults;
    platform::NotificationCenter &_notificationCenter;
};

} // namespace vorlund::preferences
