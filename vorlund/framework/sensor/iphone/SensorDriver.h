// What the platform sensor device asks of its driver: set the platform up (putting the inputs
// of the available sensors into the store) and tear it down, and start and stop each sensor.
// The device sends a start when the first reading object of a class appears under an input and
// a stop when the last one goes; the driver delivers samples through the device it is given.
#pragma once

#include "vorlund/Reference.h"

namespace vorlund::sensor {

class SensorDevice;

class SensorDriver {
public:
    virtual ~SensorDriver() = default;

    // The device that owns the driver, set once by the device right after construction; not
    // owned.
    void setDevice(SensorDevice *device) { _device = device; }
    SensorDevice *getDevice() const { return _device; }

    virtual void enableDriver() = 0;
    virtual void disableDriver() = 0;

    // Each takes the input's Reference (the parent of the reading object that caused it).
    virtual void startUpdatingAccelerometer(const Reference &input) = 0;
    virtual void stopUpdatingAccelerometer(const Reference &input) = 0;
    virtual void startUpdatingMagneticField(const Reference &input) = 0;
    virtual void stopUpdatingMagneticField(const Reference &input) = 0;
    virtual void startUpdatingGyrometer(const Reference &input) = 0;
    virtual void stopUpdatingGyrometer(const Reference &input) = 0;
    virtual void startUpdatingLocation(const Reference &input) = 0;
    virtual void stopUpdatingLocation(const Reference &input) = 0;

protected:
    SensorDevice *_device = nullptr;
};

} // namespace vorlund::sensor
