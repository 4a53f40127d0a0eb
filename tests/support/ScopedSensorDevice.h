// A process-wide sensor device for a test's scope, made as the program makes it: the sources
// chosen, then the application context's factory, then the driver enabled. At the end the device
// is disabled (which stops its sources) and deleted, where the program keeps it to the end of
// the process; the earlier holder comes back and no sources stay chosen.
#pragma once

#include "platform/motion/ChosenSensorSources.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/SensorDevice.h"

#include <utility>

namespace testsupport {

class ScopedSensorDevice {
public:
    explicit ScopedSensorDevice(platform::motion::SensorSources sources) : _saved(holder()) {
        platform::motion::chooseSensorSources(std::move(sources));
        holder().reset();
        vorlund::IPhoneApplicationContext().createSensorDevice();
        holder()->enableDriver();
    }
    ~ScopedSensorDevice() {
        // The holder does not own its device.
        if (vorlund::sensor::SensorDevice *device = holder().get()) {
            holder().reset();
            device->disableDriver();
            delete device;
        }
        holder() = _saved;
        platform::motion::chooseSensorSources({});
    }
    ScopedSensorDevice(const ScopedSensorDevice &) = delete;
    ScopedSensorDevice &operator=(const ScopedSensorDevice &) = delete;

    vorlund::sensor::SensorDevice &device() { return *holder(); }

private:
    static vorlund::MSimpleSharedPointer<vorlund::sensor::SensorDevice> &holder() {
        return vorlund::sensor::SensorDevice::sensorDeviceHolder();
    }

    vorlund::MSimpleSharedPointer<vorlund::sensor::SensorDevice> _saved;
};

} // namespace testsupport
