// The application context over this system's platform layer: the preferences device over the
// process's user defaults and notification centre, resources from the main bundle and plain
// output files. It holds nothing; make one wherever a context is needed.
#pragma once

#include "vorlund/framework/MApplicationContext.h"

namespace vorlund {

class IPhoneApplicationContext : public MApplicationContext {
public:
    // An OSXPreferencesDevice over a new context, the standard user defaults and the default
    // notification centre; its driver stays disabled.
    void createPreferencesDevice() override;
    // An IPhoneSensorDevice over a new in-memory store holding the SensorModel, driving the
    // IIO sensors when there are any and else the simulated device; its driver stays disabled.
    void createSensorDevice() override;

    // The path's text as UTF-8 names the file.
    MSimpleSharedPointer<MOutputStream> openOutputFile(const MStringCRef &path) override;
    // A stream with 1024-byte blocks over the main bundle's resource; the file is opened by the
    // first read.
    MSimpleSharedPointer<MBufferedInputStream> openResource(const MStringCRef &name) override;
};

} // namespace vorlund
