// A sensor device over a chosen source, in the process-wide holder.
#include "app/gpsdistance/SensorDeviceOverSource.h"

#include "platform/foundation/RunLoop.h"
#include "platform/motion/SensorSources.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

using namespace vorlund;

// Builds the device in a fixed order: opens the sources, makes a store and builds the sensor model
// in it, and wraps the sources' motion and location in a driver that posts to the main run loop.
// It then hands the device the store, enables the driver and only then publishes it in the holder.
// A failure to open the sources returns before anything is built or published.
platform::Outcome<std::unique_ptr<SensorDeviceOverSource>>
SensorDeviceOverSource::open(const std::string &source) {
    auto sources = platform::motion::openSensorSources(source);
    if (!sources) {
        return platform::Failure{sources.error()};
    }
    std::unique_ptr<SensorDeviceOverSource> opened(new SensorDeviceOverSource);
    opened->_store = MSimpleSharedPointer<MetaObjectStore>(new StructMetaObjectContainerImpl());
    // The model is built into the store before the device is given the store.
    models::buildSensorModel(opened->_store);
    opened->_device = std::make_unique<sensor::IPhoneSensorDevice>(
        MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
        std::make_unique<sensor::IPhoneSensorDriver>(std::move(sources.value().motion),
                                                     std::move(sources.value().location),
                                                     &platform::RunLoop::postToMain));
    opened->_device->setStore(opened->_store);
    opened->_device->enableDriver();
    // The holder gets a non-owning pointer while this object's unique_ptr keeps ownership, so the
    // holder must be emptied before _device dies.
    sensor::SensorDevice::sensorDeviceHolder() =
        MSimpleSharedPointer<sensor::SensorDevice>::nonOwning(opened->_device.get());
    return opened;
}

SensorDeviceOverSource::~SensorDeviceOverSource() {
    // The holder is emptied first, so nothing reaches the device through it while its driver
    // stops.
    sensor::SensorDevice::sensorDeviceHolder().reset();
    _device->disableDriver();
}
