// A sensor driver for tests and benchmarks: it logs every message the device sends, and when
// enabled puts the inputs it was made with into the device's store (removing them again when
// disabled), as the platform driver does for the sensors it finds.
#pragma once

#include "vorlund/MThreadMutex.h"
#include "vorlund/framework/sensor/SensorDevice.h"
#include "vorlund/framework/sensor/iphone/SensorDriver.h"
#include "vorlund/metaobject/MetaObjectStore.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingSensorDriver : public vorlund::sensor::SensorDriver {
public:
    using Inputs = std::vector<std::shared_ptr<vorlund::MetaObject>>;
    // One message and the instance id of the input it named (0 for enable and disable).
    using Entry = std::pair<std::string, vorlund::MUniqueId>;

    explicit RecordingSensorDriver(Inputs inputs) : _inputs(std::move(inputs)) {}

    void enableDriver() override {
        record("enableDriver", 0);
        for (auto &input : _inputs) {
            _device->getStore()->put(*input);
        }
    }
    void disableDriver() override {
        record("disableDriver", 0);
        for (auto &input : _inputs) {
            if (input->getInstanceId() != 0) {
                _device->getStore()->remove(*input);
            }
        }
    }
    void startUpdatingAccelerometer(const vorlund::Reference &input) override {
        record("startUpdatingAccelerometer", input.instanceId);
    }
    void stopUpdatingAccelerometer(const vorlund::Reference &input) override {
        record("stopUpdatingAccelerometer", input.instanceId);
    }
    void startUpdatingMagneticField(const vorlund::Reference &input) override {
        record("startUpdatingMagneticField", input.instanceId);
    }
    void stopUpdatingMagneticField(const vorlund::Reference &input) override {
        record("stopUpdatingMagneticField", input.instanceId);
    }
    void startUpdatingGyrometer(const vorlund::Reference &input) override {
        record("startUpdatingGyrometer", input.instanceId);
    }
    void stopUpdatingGyrometer(const vorlund::Reference &input) override {
        record("stopUpdatingGyrometer", input.instanceId);
    }
    void startUpdatingLocation(const vorlund::Reference &input) override {
        record("startUpdatingLocation", input.instanceId);
    }
    void stopUpdatingLocation(const vorlund::Reference &input) override {
        record("stopUpdatingLocation", input.instanceId);
    }

    // The log so far, and empties it.
    std::vector<Entry> takeLog() {
        vorlund::MThreadMutexLock lock(_mutex);
        return std::exchange(_log, {});
    }
    // The input that was made of this class, with the id the store gave it.
    const vorlund::Reference &input(const vorlund::Reference &classReference) const {
        for (const auto &input : _inputs) {
            if (input->getType().sameType(classReference)) {
                return input->getReference();
            }
        }
        static const vorlund::Reference none;
        return none;
    }

private:
    void record(const char *message, vorlund::MUniqueId input) {
        vorlund::MThreadMutexLock lock(_mutex);
        _log.emplace_back(message, input);
    }

    Inputs _inputs;
    vorlund::MThreadMutex _mutex;
    std::vector<Entry> _log;
};

} // namespace testsupport
