// Preferences of a run that must leave the stored ones as they are (a tool that runs an
// instrument on its own): reads see the stored preferences until the run writes its own value,
// and what the run writes is kept in memory for the run and never reaches the storage.
#pragma once

#include "vorlund/framework/PreferencesDevice.h"

namespace vorlund::preferences {

class UnsavedPreferencesDevice : public PreferencesDevice {
public:
    // `stored` is read, never written; it lives as long as this device.
    UnsavedPreferencesDevice(const MSimpleSharedPointer<MApplicationContext> &context,
                             MSimpleSharedPointer<PreferencesDevice> stored);

    // Written in this run, or stored.
    bool hasPreference(MUniqueId id) override;
    // This run's value when it wrote one, else the stored one (or the default).
    MValue getPreference(MUniqueId id, const MValue &defaultValue) override;
    // Kept for the run; listeners hear it as a change when it differs from the value written
    // before in this run (or when none was).
    void setPreference(MUniqueId id, const MValue &value) override;
    // The stored device drops its cache too; what this run wrote stays.
    void firePreferenceChanged(MUniqueId id) override;

private:
    MSimpleSharedPointer<PreferencesDevice> _stored;
    // This run's values, under the device's mutex.
    MSimpleHashtable<MUniqueId, MValue> _written;
};

} // namespace vorlund::preferences
