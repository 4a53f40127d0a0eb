// The device through which the program reaches its sensors. It owns the sensor store's tree
// mirror, a processing record per accelerometer and magnetic-field input, and the listeners of
// every reading object. The driver hands it each sample; it processes the sample, writes it in
// place into the reading objects of the sample's class under the input (no store transaction,
// no store notification) and calls their listeners.
//
// Threads and locks: readings arrive on the driver's threads; store callbacks, enable and disable
// run on the committing (main) thread. One recursive mutex guards the listener and record tables
// and is held for the whole delivery of a reading; under it the input's mirror node is locked,
// then each reading object's node while it is written and its listeners run. The device never
// takes its mutex while it holds a node lock of the sensor store.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MDevice.h"
#include "vorlund/framework/sensor/SensorDeviceSensorInputMetaData.h"
#include "vorlund/framework/sensor/SensorUpdateListener.h"
#include "vorlund/metaobject/MetaStoreStruct.h"
#include "vorlund/metaobject/StoreListener.h"
#include "vorlund/metaobject/TypedStoreAccessor.h"

namespace vorlund::sensor {

class SensorDevice : public TypedStoreAccessor, public MDevice, public StoreListener {
public:
    using Listener = MSimpleSharedPointer<SensorUpdateListener>;
    using MetaData = MSimpleSharedPointer<SensorDeviceSensorInputMetaData>;

    explicit SensorDevice(const MSimpleSharedPointer<MApplicationContext> &context);
    // Detaches the device, its mirror and its records from the store and the preferences.
    ~SensorDevice() override;

    MSimpleSharedPointer<MetaObjectStore> getStore() const override;
    // Attaches the device to the store as its listener (never twice). Call once, before the
    // driver is enabled.
    void setStore(const MSimpleSharedPointer<MetaObjectStore> &store) override;
    // The tree mirror; empty while the driver is disabled.
    virtual MSimpleSharedPointer<MetaStoreStruct> getStoreStruct() const;

    // Builds the tree mirror of the sensor model and lets it follow the store; nothing on an
    // enabled device.
    void enableDriver() override;
    // Detaches and releases the mirror; later readings are dropped. Nothing when disabled.
    void disableDriver() override;
    // The rate in Hz at which the driver samples the sensors.
    virtual float getDefaultSensorRate() = 0;

    // Listeners of the reading object with this Reference, in order of registration. A listener
    // added twice is called twice; removal drops every entry of that listener object.
    virtual void addSensorUpdateListener(const Reference &object, const Listener &listener);
    virtual void removeSensorUpdateListener(const Reference &object, const Listener &listener);

    // Processing records follow the inputs; listeners hear changes and removals.
    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override;
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                        const MSimpleSharedPointer<Context> &context) override;
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &context) override;

    // A sample of the input, run through the input's processing record when it has one (smooth
    // and calibrate say which steps apply) and written into every reading object of the sample's
    // class under the input. The reading belongs to the caller and leaves holding the processed
    // values. Dropped while the driver is disabled, for an input the mirror does not hold, and
    // when processing refuses the sample (a value that is not finite).
    void updateSensorInput(const Reference &input, MetaObject &reading, bool smooth,
                           bool calibrate);
    // The same without processing (location readings).
    void updateSensorInputRaw(const Reference &input, MetaObject &reading);
    // The input's processing record, or empty; never creates one.
    MetaData inputMetaData(const Reference &input);

    // The process-wide sensor device: its holder is read, and when empty the context's factory
    // fills it first. Main thread only, like the other device holders.
    static MSimpleSharedPointer<SensorDevice> getSensorDevice(MApplicationContext &context);
    // The holder itself, empty at start and never destroyed; the factories fill it.
    static MSimpleSharedPointer<SensorDevice> &sensorDeviceHolder();

protected:
    // Calls the object's listeners with (object, previous) under the device's mutex, walking
    // the list as it stood when the call began.
    void notifySensorUpdateListeners(MetaObject *object, MetaObject *previous);

private:
    using ListenerList = MSimpleVector<Listener>;
    // Lists are replaced, never changed in place, so a delivery walks its list without copying.
    using SharedListenerList = MSimpleSharedPointer<const ListenerList>;

    void deliver(const Reference &input, MetaObject &reading, bool process, bool smooth,
                 bool calibrate);
    // The preference that sets the smoothing table of an input class, or 0 for a class without
    // a processing record.
    static MUniqueId smoothingPreferenceOf(const Reference &classReference);
    MSimpleSharedPointer<preferences::PreferencesDevice> preferencesDevice();

    MSimpleHashtable<MUniqueId, SharedListenerList> _listenerTable;
    mutable MThreadMutex _deviceMutex;
    MSimpleSharedPointer<MetaStoreStruct> _storeStruct;
    MSimpleHashtable<MUniqueId, MetaData> _metaDataTable;
};

} // namespace vorlund::sensor
