// The process's sensor device for benchmarks that draw an instrument: an IPhoneSensorDevice over
// a recording driver that starts nothing, in the sensor device holder while it lives, with
// readings only from feed(): a device held upright in a field of 50 µT.
#pragma once

#include "tests/support/RecordingSensorDriver.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

#include <memory>

namespace benchsupport {

// Copying is deleted because the holder refers to this object's `_device` without owning it; a
// copy would leave that reference to outlive its device.
class UprightSensors {
public:
    UprightSensors() {
        using namespace vorlund;
        MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
        models::buildSensorModel(store);
        auto driver = std::make_unique<testsupport::RecordingSensorDriver>(
            testsupport::RecordingSensorDriver::Inputs{
                std::make_shared<sensor::AccelerometerInput>(),
                std::make_shared<sensor::MagneticFieldInput>()});
        // The raw pointer is taken before the unique_ptr is moved into the device two statements
        // later, after which `driver` is empty.
        _driver = driver.get();
        _device = std::make_unique<sensor::IPhoneSensorDevice>(
            MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
            std::move(driver));
        _device->setStore(store);
        _device->enableDriver();
        // The holder is non-owning, which is why the destructor has to clear it itself.
        sensor::SensorDevice::sensorDeviceHolder() =
            MSimpleSharedPointer<sensor::SensorDevice>::nonOwning(_device.get());
    }
    ~UprightSensors() {
        // The holder is cleared first, so nothing reaches the device through it while it is
        // disabled and then destroyed with the members.
        vorlund::sensor::SensorDevice::sensorDeviceHolder().reset();
        _device->disableDriver();
    }
    UprightSensors(const UprightSensors &) = delete;
    UprightSensors &operator=(const UprightSensors &) = delete;

    void feed() {
        using namespace vorlund::sensor;
        // An acceleration of (0.25, -0.9, -0.3) has a length of sqrt(0.0625 + 0.81 + 0.09) ≈ 0.98,
        // close to one unit, with y the largest part.
        Accelerometer acceleration;
        acceleration.x = 0.25f;
        acceleration.y = -0.9f;
        acceleration.z = -0.3f;
        // The input is found by its vocabulary type among the two inputs given to the driver at
        // construction.
        _device->updateSensorInput(_driver->input(AccelerometerInput::vocabulary.type),
                                   acceleration, false, false);
        MagneticField field;
        // With x 30 and z -40 the field is sqrt(900 + 1600) = 50 in the x–z plane.
        field.x = 30;
        field.z = -40;
        _device->updateSensorInput(_driver->input(MagneticFieldInput::vocabulary.type), field,
                                   false, false);
    }

private:
    testsupport::RecordingSensorDriver *_driver;
    std::unique_ptr<vorlund::sensor::IPhoneSensorDevice> _device;
};

} // namespace benchsupport
