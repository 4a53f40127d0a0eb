// Preferences: typed values under 64-bit identifiers, with a cache of what was read or written
// and listeners of one preference or of all. Storage-neutral; OSXPreferencesDevice keeps the
// values in the user defaults.
//
// Preferences are written on the main thread and read there and on the sensor threads, so one
// recursive mutex guards the cache and the listener tables, and is held while listeners run.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/MValue.h"
#include "vorlund/framework/MDevice.h"
#include "vorlund/framework/PreferencesUpdateListener.h"

namespace vorlund::preferences {

class PreferencesDevice : public MDevice {
public:
    using Listener = MSimpleSharedPointer<PreferencesUpdateListener>;

    explicit PreferencesDevice(const MSimpleSharedPointer<MApplicationContext> &context);
    ~PreferencesDevice() override;

    // When the driver is enabled: drops every cached value and tells the all-preference
    // listeners (identifier 0); then clears the flag.
    void disableDriver() override;

    // Drops the cached value of the identifier (of every identifier for 0), so that the next read
    // asks the storage again, then notifies. For changes made to the storage by other code.
    virtual void firePreferenceChanged(MUniqueId id);
    // Whether the storage holds a value under the identifier.
    virtual bool hasPreference(MUniqueId id) = 0;
    // The value, typed by the caller's default; the default when there is none. This base answers
    // from the cache only.
    virtual MValue getPreference(MUniqueId id, const MValue &defaultValue);
    // Writes the value only when the storage holds none under the identifier, so a stored value
    // always wins over a start-up default.
    virtual void setDefaultPreference(MUniqueId id, const MValue &value);
    // Caches the value and notifies when it differs from the cached one (or none was cached).
    virtual void setPreference(MUniqueId id, const MValue &value);

    // Registration appends without looking for duplicates: a listener added twice is called
    // twice. Removal drops every entry of the listener (same object); removing one that is not
    // registered changes nothing.
    virtual void addPreferencesUpdateListener(const Listener &listener);
    virtual void addPreferenceListener(const MUniqueId &id, const Listener &listener);
    virtual void removePreferenceListener(const MUniqueId &id, const Listener &listener);
    virtual void removePreferencesUpdateListener(const Listener &listener);

protected:
    // Caches the value and notifies, when it changes what is cached. Takes the mutex.
    void updateCachedValue(MUniqueId id, const MValue &value);
    // Calls the identifier's listeners, then the all-preference listeners, in order of
    // registration. Takes the mutex.
    void notify(MUniqueId id);

    // The recursive mutex over the cache and the listener tables.
    MThreadMutex &getMutex() { return _mutex; }
    // Under the mutex. An empty cached value records that the storage holds nothing under the
    // identifier: the read answers the caller's default without asking the storage again.
    MSimpleHashtable<MUniqueId, MValue> &getValueCache() { return _valueCache; }

private:
    using ListenerList = MSimpleVector<Listener>;

    static void removeListener(ListenerList &list, const Listener &listener);

    ListenerList _allPreferenceListeners;
    MSimpleHashtable<MUniqueId, MSimpleSharedPointer<ListenerList>> _listenersByIdentifier;
    MThreadMutex _mutex;
    MSimpleHashtable<MUniqueId, MValue> _valueCache;
};

} // namespace vorlund::preferences
