// The sensor device of the running program: it owns the platform driver, starts a sensor when
// the first reading object of its class appears under the sensor's input and stops it when the
// last one goes, and restarts the accelerometer when its source preference changes so that the
// driver picks the new source. Samples at 50 Hz.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/framework/PreferencesUpdateListener.h"
#include "vorlund/framework/sensor/SensorDevice.h"
#include "vorlund/framework/sensor/iphone/SensorDriver.h"

#include <cstdint>
#include <memory>

namespace vorlund::sensor {

class IPhoneSensorDevice : public SensorDevice, public preferences::PreferencesUpdateListener {
public:
    // Takes the driver over and gives it this device.
    IPhoneSensorDevice(const MSimpleSharedPointer<MApplicationContext> &context,
                       std::unique_ptr<SensorDriver> driver);
    // Releases the driver first; does not disable it.
    ~IPhoneSensorDevice() override;

    // The mirror first, then the driver, which puts the inputs into the store.
    void enableDriver() override;
    // The mirror goes, then the driver is told, also when the device was disabled already.
    void disableDriver() override;
    float getDefaultSensorRate() override { return 50.0f; }

    // Each ends with the SensorDevice step.
    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override;
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                        const MSimpleSharedPointer<Context> &context) override;
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &context) override;

    // A change of the accelerometer source stops and starts every running accelerometer.
    void preferenceChanged(preferences::PreferencesDevice *device, const MUniqueId &id) override;

    SensorDriver &getDriver() { return *_driver; }

private:
    // One sensor: the class of its reading objects, the class of its input, the driver's
    // messages that start and stop it, and its bit among an input's running sensors.
    struct SensorClass {
        const Reference &readingClass;
        const Reference &inputClass;
        void (SensorDriver::*start)(const Reference &);
        void (SensorDriver::*stop)(const Reference &);
        uint32_t bit;
    };
    // The sensors of one input that run, one bit per sensor class.
    struct RunningInput {
        Reference input;
        uint32_t sensors = 0;
    };

    // The row of a reading object whose class and parent's class fit one, or null. A parent
    // without a class name fits none.
    static const SensorClass *sensorClassOf(const MetaObject &object);
    // Starts or stops the sensor of the row under the parent when the count of its reading
    // objects there has left 0 or reached 0 since the device last looked. Going by the device's
    // own record, not by each object's count, starts and stops once however many objects one
    // commit adds or removes.
    void followReadingCount(const SensorClass &row, const Reference &parent);
    MSimpleSharedPointer<preferences::PreferencesUpdateListener> asPreferenceListener();

    std::unique_ptr<SensorDriver> _driver;
    // Touched on the committing and the preference-writing thread.
    MThreadMutex _runningMutex;
    MSimpleHashtable<MUniqueId, RunningInput> _runningInputs;
};

} // namespace vorlund::sensor
