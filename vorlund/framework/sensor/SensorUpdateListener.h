// Listener of one reading object in the sensor store: every reading delivered to it (and every
// change made to it through the store), and its removal from the store.
#pragma once

namespace vorlund {
class MetaObject;
}

namespace vorlund::sensor {

class SensorDevice;

class SensorUpdateListener {
public:
    virtual ~SensorUpdateListener() = default;

    // `current` is the live object holding the new values, `previous` a copy of it as it was
    // before; both are valid only during the call. A reading is delivered on the driver's thread
    // with the device's mutex and the object's tree-mirror lock held; a store change on the
    // committing thread with the device's mutex held.
    virtual void sensorUpdated(SensorDevice *device, MetaObject *current, MetaObject *previous) = 0;
    // The object (the store's removed copy) has left the store. The registration stays until
    // the consumer removes it.
    virtual void sensorRemoved(SensorDevice * /*device*/, MetaObject * /*object*/) {}
};

} // namespace vorlund::sensor
