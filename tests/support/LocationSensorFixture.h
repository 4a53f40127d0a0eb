// A process-wide sensor device for location consumers: an IPhoneSensorDevice over a recording
// driver and a store holding the SensorModel, enabled (so its inputs are in the store) and put
// into the sensor device holder for the test; and a recorder of notifications.
#pragma once

#include "tests/support/RecordingSensorDriver.h"
#include "tests/support/SensorStoreFixture.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <memory>
#include <utility>

namespace testsupport {

class LocationSensorFixture : public SensorStoreFixture {
protected:
    explicit LocationSensorFixture(RecordingSensorDriver::Inputs inputs) {
        auto driver = std::make_unique<RecordingSensorDriver>(std::move(inputs));
        recorder = driver.get();
        device = std::make_unique<vorlund::sensor::IPhoneSensorDevice>(context, std::move(driver));
        device->setStore(store);
        device->enableDriver();
        recorder->takeLog();
        vorlund::sensor::SensorDevice::sensorDeviceHolder() =
            vorlund::MSimpleSharedPointer<vorlund::sensor::SensorDevice>::nonOwning(device.get());
    }
    ~LocationSensorFixture() override {
        vorlund::sensor::SensorDevice::sensorDeviceHolder().reset();
        device->disableDriver();
    }

    // The Location reading objects under the input.
    int32_t readingsUnder(const vorlund::Reference &input) {
        return store->count(input, vorlund::sensor::Location::vocabulary.type, false,
                            vorlund::MCriterionTrue());
    }

    RecordingSensorDriver *recorder = nullptr;
    std::unique_ptr<vorlund::sensor::IPhoneSensorDevice> device;
};

} // namespace testsupport
