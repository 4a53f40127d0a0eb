// The sensor device: tables, store callbacks and the road of one reading.
#include "vorlund/framework/sensor/SensorDevice.h"

#include "vorlund/MValue.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/sensor/Sensor3D.h"
#include "vorlund/framework/sensor/SensorModelReference.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/models/SensorModelVocabulary.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace vorlund::sensor {
namespace {

// Wraps a store listener for the store's add and remove calls. The device passes the same raw
// pointer (itself or its mirror) at each call, so a later removal names the same listener as the
// earlier add.
MSimpleSharedPointer<StoreListener> nonOwning(StoreListener *listener) {
    return MSimpleSharedPointer<StoreListener>::nonOwning(listener);
}

// The same wrapping for preference listeners, through which the processing records are added to
// and taken back from the preferences device.
MSimpleSharedPointer<preferences::PreferencesUpdateListener>
nonOwning(preferences::PreferencesUpdateListener *listener) {
    return MSimpleSharedPointer<preferences::PreferencesUpdateListener>::nonOwning(listener);
}

} // namespace

SensorDevice::SensorDevice(const MSimpleSharedPointer<MApplicationContext> &context)
    : MDevice(context) {}

// Store listeners come off first, so no later commit reaches a device that is being torn down. The
// mirror is detached only when it exists, that is while the driver is enabled.
SensorDevice::~SensorDevice() {
    if (_store) {
        _store->removeStoreListener(nonOwning(static_cast<StoreListener *>(this)));
        if (_storeStruct) {
            _store->removeStoreListener(nonOwning(_storeStruct.get()));
        }
    }
    // The preferences device keeps plain pointers to the records: take them back first.
    if (const auto preferences = MApplicationContext::preferencesDeviceHolder()) {
        // The table keeps no note of which preference each record listens to, so both ids are
        // tried for every record.
        for (const auto &entry : _metaDataTable) {
            for (MUniqueId id : {SensorPreferences::accelerometerSource,
                                 SensorPreferences::magnetometerSmoothing}) {
                preferences->removePreferenceListener(id, nonOwning(entry.value.get()));
            }
        }
    }
}

MSimpleSharedPointer<MetaObjectStore> SensorDevice::getStore() const {
    return _store;
}

void SensorDevice::setStore(const MSimpleSharedPointer<MetaObjectStore> &newStore) {
    assert(newStore);
    const auto self = nonOwning(static_cast<StoreListener *>(this));
    // Removing before adding keeps a second setStore with the same store from registering the
    // device twice.
    newStore->removeStoreListener(self);
    _store = newStore;
    newStore->addStoreListener(self);
}

MSimpleSharedPointer<MetaStoreStruct> SensorDevice::getStoreStruct() const {
    // Read under the device mutex, since enableDriver and disableDriver replace the mirror under
    // that same mutex.
    MThreadMutexLock lock(_deviceMutex);
    return _storeStruct;
}

void SensorDevice::enableDriver() {
    if (_driverEnabled) {
        return;
    }
    // setStore must have run first; the mirror is built over the store's current contents.
    assert(_store);
    // The mirror follows the sensor model reference, with an empty transaction and an empty
    // ordering table.
    MSimpleSharedPointer<MetaStoreStruct> mirror(
        new MetaStoreStruct(_store, MSimpleSharedPointer<Transaction>(), sensorModelReference(),
                            MetaStoreStruct::OrderingTable()));
    _store->addStoreListener(nonOwning(mirror.get()));
    // The device hears each commit after the mirror: a sensor it starts for a new reading object
    // then finds the object in the mirror from its first sample on (a recording hands over its
    // first sample at once, which was otherwise lost).
    const auto self = nonOwning(static_cast<StoreListener *>(this));
    _store->removeStoreListener(self);
    _store->addStoreListener(self);
    // The mirror is published only after it already listens to the store, so deliver never finds
    // one that lags behind the store.
    MThreadMutexLock lock(_deviceMutex);
    _storeStruct = std::move(mirror);
    _driverEnabled = true;
}

void SensorDevice::disableDriver() {
    if (!_driverEnabled) {
        return;
    }
    // The mirror is taken out under the lock, and deliver checks both the flag and the mirror
    // under that lock, so a reading arriving from now on is dropped. The store listener is removed
    // outside the lock, and the mirror is released when this local goes out of scope.
    MSimpleSharedPointer<MetaStoreStruct> mirror;
    {
        MThreadMutexLock lock(_deviceMutex);
        mirror = std::move(_storeStruct);
        _storeStruct.reset();
        _driverEnabled = false;
    }
    _store->removeStoreListener(nonOwning(mirror.get()));
}

void SensorDevice::addSensorUpdateListener(const Reference &object, const Listener &listener) {
    MThreadMutexLock lock(_deviceMutex);
    // An unknown object gets an empty entry here, which holds no list, so a fresh empty list is
    // started.
    SharedListenerList &stored = _listenerTable[object.instanceId];
    // Copy-on-write: a new list holding the old entries plus the new one replaces the stored
    // pointer. A delivery that already holds the old list keeps walking it unchanged. For example,
    // [A] plus B gives [A, B], and adding A again gives [A, B, A].
    auto *list = stored ? new ListenerList(*stored) : new ListenerList();
    list->append(listener);
    stored = SharedListenerList(list);
}

void SensorDevice::removeSensorUpdateListener(const Reference &object, const Listener &listener) {
    MThreadMutexLock lock(_deviceMutex);
    SharedListenerList *stored = _listenerTable.findValue(object.instanceId);
    if (!stored || !*stored) {
        return;
    }
    // Keeps every entry whose pointer differs from the listener's, so removing A from [A, B, A]
    // leaves [B]. A listener that was never added leaves a list with the same entries.
    auto *list = new ListenerList();
    for (const Listener &entry : **stored) {
        if (entry.get() != listener.get()) {
            list->append(entry);
        }
    }
    *stored = SharedListenerList(list);
}

void SensorDevice::notifySensorUpdateListeners(MetaObject *object, MetaObject *previous) {
    // The mutex is recursive: deliver already holds it when it calls here.
    MThreadMutexLock lock(_deviceMutex);
    const SharedListenerList *stored = _listenerTable.findValue(object->getInstanceId());
    if (!stored || !*stored) {
        return;
    }
    // The copied shared pointer keeps this list alive even if a listener adds or removes a
    // listener during the loop and so replaces the stored entry.
    const SharedListenerList list = *stored;
    for (const Listener &listener : *list) {
        listener->sensorUpdated(this, object, previous);
    }
}

// Only accelerometer and magnetic-field inputs get a processing record. Every other class gets 0,
// which objectsAdded and objectsRemoved skip.
MUniqueId SensorDevice::smoothingPreferenceOf(const Reference &classReference) {
    if (classReference == SensorModelVocabulary::AccelerometerInput::type) {
        return SensorPreferences::accelerometerSource;
    }
    if (classReference == SensorModelVocabulary::MagneticFieldInput::type) {
        return SensorPreferences::magnetometerSmoothing;
    }
    return 0;
}

MSimpleSharedPointer<preferences::PreferencesDevice> SensorDevice::preferencesDevice() {
    return _context->getPreferencesDevice();
}

void SensorDevice::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &,
                                const MetaObjectList &objects,
                                const MSimpleSharedPointer<Context> &) {
    for (const auto &object : *objects) {
        const MUniqueId preference = smoothingPreferenceOf(object->getType());
        if (preference == 0) {
            continue;
        }
        // Loading writes preferences and so calls their listeners: no device lock here.
        MetaData record(new SensorDeviceSensorInputMetaData());
        record->loadInputCalibration(_context);
        const auto preferences = preferencesDevice();
        // The two preferences read differently. An accelerometerSource of 0, which is also the
        // default, selects adaptive smoothing. For the magnetometer, true selects it, and the
        // default is false.
        if (preference == SensorPreferences::accelerometerSource) {
            record->setAdaptiveSmoothing(
                preferences->getPreference(preference, MValue(int32_t(0))).getInteger() == 0);
        } else {
            record->setAdaptiveSmoothing(
                preferences->getPreference(preference, MValue(false)).getBoolean());
        }
        preferences->addPreferenceListener(preference, nonOwning(record.get()));
        MetaData replaced;
        {
            MThreadMutexLock lock(_deviceMutex);
            // An object added again under the same instance id replaces its record, and the old
            // record comes back in replaced.
            MetaData &stored = _metaDataTable[object->getInstanceId()];
            replaced = std::exchange(stored, record);
        }
        // A record left registered would be called after its release.
        if (replaced) {
            preferences->removePreferenceListener(preference, nonOwning(replaced.get()));
        }
    }
}

void SensorDevice::objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &,
                                  const MetaObjectList &newObjects,
                                  const MetaObjectList &oldObjects,
                                  const MSimpleSharedPointer<Context> &) {
    // When either list is missing, no listener is called.
    if (!newObjects || !oldObjects) {
        return;
    }
    // Objects are paired by index, and the surplus of the longer list is ignored. For example, 3
    // new and 2 old objects give 2 notifications.
    const uint32_t count = std::min(newObjects->size(), oldObjects->size());
    for (uint32_t i = 0; i < count; ++i) {
        notifySensorUpdateListeners((*newObjects)[i].get(), (*oldObjects)[i].get());
    }
}

// For an input with a record, the record is taken out under the lock and unregistered outside it,
// because the preferences device may call listeners. Listeners of any removed object are then told
// of the removal.
void SensorDevice::objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &,
                                  const MetaObjectList &objects,
                                  const MSimpleSharedPointer<Context> &) {
    for (const auto &object : *objects) {
        const MUniqueId preference = smoothingPreferenceOf(object->getType());
        if (preference != 0) {
            MetaData record;
            {
                MThreadMutexLock lock(_deviceMutex);
                auto found = _metaDataTable.find(object->getInstanceId());
                if (found != _metaDataTable.end()) {
                    record = std::move(found->value);
                    _metaDataTable.erase(found);
                }
            }
            if (record) {
                preferencesDevice()->removePreferenceListener(preference, nonOwning(record.get()));
            }
        }

        // As in notifySensorUpdateListeners, the loop walks a held copy of the list, under the
        // device mutex.
        MThreadMutexLock lock(_deviceMutex);
        const SharedListenerList *stored = _listenerTable.findValue(object->getInstanceId());
        if (stored && *stored) {
            const SharedListenerList list = *stored;
            for (const Listener &listener : *list) {
                listener->sensorRemoved(this, object.get());
            }
        }
    }
}

void SensorDevice::updateSensorInput(const Reference &input, MetaObject &reading, bool smooth,
                                     bool calibrate) {
    deliver(input, reading, true, smooth, calibrate);
}

void SensorDevice::updateSensorInputRaw(const Reference &input, MetaObject &reading) {
    deliver(input, reading, false, false, false);
}

MSimpleSharedPointer<SensorDevice> &SensorDevice::sensorDeviceHolder() {
    // Never destroyed: no device is torn down during static destruction.
    static auto *const holder = new MSimpleSharedPointer<SensorDevice>();
    return *holder;
}

MSimpleSharedPointer<SensorDevice> SensorDevice::getSensorDevice(MApplicationContext &context) {
    if (!sensorDeviceHolder()) {
        // createSensorDevice is expected to fill the holder. If it leaves the holder empty, an
        // empty pointer is returned.
        context.createSensorDevice();
    }
    return sensorDeviceHolder();
}

SensorDevice::MetaData SensorDevice::inputMetaData(const Reference &input) {
    MThreadMutexLock lock(_deviceMutex);
    const MetaData *record = _metaDataTable.findValue(input.instanceId);
    // The shared pointer is returned by copy, so the caller's record outlives a removal from the
    // table that happens meanwhile.
    return record ? *record : MetaData();
}

void SensorDevice::deliver(const Reference &input, MetaObject &reading, bool process, bool smooth,
                           bool calibrate) {
    MThreadMutexLock lock(_deviceMutex);
    // While the driver is disabled the sample is dropped before anything is read or written.
    if (!_driverEnabled || !_storeStruct) {
        return;
    }
    const MetaStoreStruct::NodeHandle node = _storeStruct->getNode(input);
    if (!node) {
        return;
    }
    // The raw path never looks up a record. A reading that is not a Sensor3D is not processed
    // either, and is written as it came.
    const MetaData *record = process ? _metaDataTable.findValue(input.instanceId) : nullptr;
    auto *sensorReading = record ? dynamic_cast<Sensor3D *>(&reading) : nullptr;
    // Read before the node lock: whoever holds the preferences' lock may wait for a node.
    SensorDeviceSensorInputMetaData::Orientation orientation;
    if (sensorReading) {
        orientation = SensorDeviceSensorInputMetaData::readOrientation(_context);
    }

    MThreadMutexLock nodeLock(node->mutex);
    if (sensorReading &&
        !(*record)->processSensorReading(*sensorReading, smooth, calibrate, orientation)) {
        return;
    }
    const Reference &readingClass = reading.getType();
    // The list of children is copied under the input's node lock, so the loop does not depend on
    // the node's own list afterwards.
    const MetaStoreStructNode::Children children = node->children;
    for (const MetaStoreStruct::NodeHandle &child : *children) {
        // The store reads its objects under their own node locks, so the write takes that lock
        // too (after the input's: a node before its children).
        MThreadMutexLock childLock(child->mutex);
        MetaObject *object = child->object.get();
        // Only children of the reading's own type receive it. Children of other classes under the
        // same input are left alone.
        if (!object || !object->getType().sameType(readingClass)) {
            continue;
        }
        // The copy taken before the write is what listeners receive as the previous state.
        const MSimpleSharedPointer<MetaObject> previous = object->duplicate();
        // The values only: the object keeps its own Reference and its parent (the input). The
        // store reads those without node locks (to find an object's children), so they are
        // never written here, not even with equal values.
        const int32_t attributeCount = object->getAttributeCount();
        // Values are copied index by index, so the reading and the object must share one attribute
        // layout, which the type check above stands for.
        for (int32_t index = 0; index < attributeCount; ++index) {
            object->setAttribute(index, reading.getAttribute(index));
        }
        notifySensorUpdateListeners(object, previous.get());
    }
}

} // namespace vorlund::sensor
