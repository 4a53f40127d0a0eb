// Listener of preference changes, registered for one preference or for all of them.
#pragma once

#include "vorlund/MUniqueId.h"

namespace vorlund::preferences {

class PreferencesDevice;

class PreferencesUpdateListener {
public:
    virtual ~PreferencesUpdateListener() = default;

    // A preference changed; id 0 means any or all of them. Called on the writer's thread with the
    // device's recursive mutex held: a listener may read and write preferences, but must not wait
    // for another thread that could be waiting for that mutex.
    virtual void preferenceChanged(PreferencesDevice *device, const MUniqueId &id) = 0;
};

} // namespace vorlund::preferences
