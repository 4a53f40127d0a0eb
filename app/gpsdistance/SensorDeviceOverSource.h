// The process-wide sensor device over a source named on the command line ("simulated",
// "replay:<file>", "gpsd[:<host>[:<port>]]" ...), enabled and in the device holder for the life
// of this object, so that the location broadcast subscribes on it. Main thread only.
#pragma once

#include "platform/Outcome.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/metaobject/MetaObjectStore.h"

#include <memory>
#include <string>

namespace vorlund::sensor {
class IPhoneSensorDevice;
}

class SensorDeviceOverSource {
public:
    // Location samples reach the main run loop, which must exist while the device runs.
    static platform::Outcome<std::unique_ptr<SensorDeviceOverSource>>
    open(const std::string &source);
    // Empties the holder and stops the device's driver, which joins the sources' threads.
    ~SensorDeviceOverSource();
    SensorDeviceOverSource(const SensorDeviceOverSource &) = delete;
    SensorDeviceOverSource &operator=(const SensorDeviceOverSource &) = delete;

private:
    SensorDeviceOverSource() = default;

    vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> _store;
    std::unique_ptr<vorlund::sensor::IPhoneSensorDevice> _device;
};
