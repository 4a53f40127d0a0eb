// The simulated device, the sensor source where no hardware is found: a device lying nearly flat
// that turns once a minute about its vertical axis and rocks gently about its x axis, in a
// plausible mid-latitude Earth field (20 µT horizontal, 44 µT down, 3° east declination),
// carried at walking pace round a circle of 100 m. Every value is a function of the sample's
// timestamp alone, so a run is reproducible from its times; the samples come at the requested
// interval (locations once a second) from one worker thread.
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/SampleWorker.h"

namespace platform::motion {

class SimulatedDevice : public MotionSource, public location::LocationSource {
public:
    SimulatedDevice() = default;
    SimulatedDevice(const SimulatedDevice &) = delete;
    SimulatedDevice &operator=(const SimulatedDevice &) = delete;

    const char *name() const override { return "simulated"; }
    bool isAccelerometerAvailable() const override { return true; }
    bool isDeviceMotionAvailable() const override { return true; }
    bool isHeadingAvailable() const override { return true; }

    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override;
    void stopAccelerometerUpdates() override;
    void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override;
    void startHeadingUpdates(double interval, HeadingHandler handler) override;
    void stopHeadingUpdates() override;

    bool isLocationServicesEnabled() const override { return true; }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override;
    void stopUpdatingLocation() override;

    // The samples of the simulated device at a time (seconds since boot).
    static AccelerometerSample accelerometerAt(double time);
    static DeviceMotionSample deviceMotionAt(double time);
    static HeadingSample headingAt(double time);
    static location::LocationSample locationAt(double time);

private:
    enum Slot { accelerometerSlot, deviceMotionSlot, headingSlot, locationSlot };

    // Sample n of a stream started now comes at now + (n + 1) × interval.
    template <class Sample, class Handler>
    void start(Slot slot, double interval, Handler handler, Sample (*sampleAt)(double));

    SampleWorker _worker;
};

} // namespace platform::motion
