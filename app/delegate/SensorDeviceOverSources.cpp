// The sensor device as the application context makes it, over other sources.
#include "app/delegate/SensorDeviceOverSources.h"

#include "platform/foundation/RunLoop.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

// Builds a new store and fills it with the sensor model, then makes a device over a new
// application context and a driver over the motion and location sources, which posts its work to
// the main run loop.
void createSensorDeviceOver(const platform::motion::SensorSources &sources) {
    using namespace vorlund;
    MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildSensorModel(store);
    // Never deleted: the holder does not own it.
    auto *device = new sensor::IPhoneSensorDevice(
        MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
        std::make_unique<sensor::IPhoneSensorDriver>(sources.motion, sources.location,
                                                     &platform::RunLoop::postToMain));
    // The store is handed over only once the model is built into it, so the device gets it already
    // filled.
    device->setStore(store);
    // Assigning replaces whatever the holder held before with a pointer it does not own.
    sensor::SensorDevice::sensorDeviceHolder() =
        MSimpleSharedPointer<sensor::SensorDevice>::nonOwning(device);
}
