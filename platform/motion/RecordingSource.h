// A source that passes another source's samples on and writes each one to a recording first, so
// that the session can be replayed exactly (ReplaySource).
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/SensorRecording.h"

#include <memory>

namespace platform::motion {

// One object stands in for both the motion and the location source; names, availability and stops
// pass straight through, and only the starts are wrapped so that samples are recorded.
class RecordingSource : public MotionSource, public location::LocationSource {
public:
    // The location source may be empty (no location).
    RecordingSource(std::shared_ptr<MotionSource> motion,
                    std::shared_ptr<location::LocationSource> location,
                    std::shared_ptr<SensorRecordingWriter> writer);

    // The wrapped source's name, so that logs name the sensors that made the samples.
    const char *name() const override { return _motion->name(); }
    bool isAccelerometerAvailable() const override { return _motion->isAccelerometerAvailable(); }
    bool isDeviceMotionAvailable() const override { return _motion->isDeviceMotionAvailable(); }
    bool isHeadingAvailable() const override { return _motion->isHeadingAvailable(); }

    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override;
    // A stop goes straight to the wrapped source; a handler already running may still write its
    // sample.
    void stopAccelerometerUpdates() override { _motion->stopAccelerometerUpdates(); }
    void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override { _motion->stopDeviceMotionUpdates(); }
    void startHeadingUpdates(double interval, HeadingHandler handler) override;
    void stopHeadingUpdates() override { _motion->stopHeadingUpdates(); }

    // Reports false, not an error, when no location source was given.
    bool isLocationServicesEnabled() const override {
        return _location && _location->isLocationServicesEnabled();
    }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override;
    void stopUpdatingLocation() override;

private:
    std::shared_ptr<MotionSource> _motion;
    std::shared_ptr<location::LocationSource> _location;
    // Shared with every wrapped handler, so the writer outlives this object while the wrapped
    // sources still hold handlers.
    std::shared_ptr<SensorRecordingWriter> _writer;
};

} // namespace platform::motion
