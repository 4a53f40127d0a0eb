// Starting and stopping the platform's sensors as reading objects come and go.
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"

#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/models/SensorModelVocabulary.h"

#include <array>
#include <cassert>
#include <utility>

namespace vorlund::sensor {
namespace {

// The accelerometer's bit in the table below; listening to the source preference and restarting on
// its change go by this bit alone.
constexpr uint32_t accelerometerBit = 1;

} // namespace

IPhoneSensorDevice::IPhoneSensorDevice(const MSimpleSharedPointer<MApplicationContext> &context,
                                       std::unique_ptr<SensorDriver> driver)
    : SensorDevice(context), _driver(std::move(driver)) {
    assert(_driver);
    // From here on the driver holds this device and reaches the store and the preferences through
    // it.
    _driver->setDevice(this);
}

IPhoneSensorDevice::~IPhoneSensorDevice() {
    _driver.reset();
    // Registered while an accelerometer runs; the preferences device must not call us later.
    if (const auto preferences = MApplicationContext::preferencesDeviceHolder()) {
        preferences->removePreferenceListener(SensorPreferences::accelerometerSource,
                                              asPreferenceListener());
    }
}

void IPhoneSensorDevice::enableDriver() {
    SensorDevice::enableDriver();
    _driver->enableDriver();
}

void IPhoneSensorDevice::disableDriver() {
    SensorDevice::disableDriver();
    _driver->disableDriver();
}

MSimpleSharedPointer<preferences::PreferencesUpdateListener>
IPhoneSensorDevice::asPreferenceListener() {
    return MSimpleSharedPointer<preferences::PreferencesUpdateListener>::nonOwning(this);
}

const IPhoneSensorDevice::SensorClass *IPhoneSensorDevice::sensorClassOf(const MetaObject &object) {
    namespace vocabulary = SensorModelVocabulary;
    // Static, so each row lives as long as the program and followReadingCount may keep a reference
    // to it; the bits 1, 2, 4 and 8 differ, so one mask per input holds all four sensors at once.
    static const std::array<SensorClass, 4> sensorClasses{{
        {vocabulary::Accelerometer::type, vocabulary::AccelerometerInput::type,
         &SensorDriver::startUpdatingAccelerometer, &SensorDriver::stopUpdatingAccelerometer,
         accelerometerBit},
        {vocabulary::MagneticField::type, vocabulary::MagneticFieldInput::type,
         &SensorDriver::startUpdatingMagneticField, &SensorDriver::stopUpdatingMagneticField, 2},
        {vocabulary::Gyrometer::type, vocabulary::GyrometerInput::type,
         &SensorDriver::startUpdatingGyrometer, &SensorDriver::stopUpdatingGyrometer, 4},
        {vocabulary::Location::type, vocabulary::LocationInput::type,
         &SensorDriver::startUpdatingLocation, &SensorDriver::stopUpdatingLocation, 8},
    }};
    const Reference &parent = object.getPartOf();
    if (parent.type.empty()) {
        return nullptr;
    }
    for (const SensorClass &row : sensorClasses) {
        // Both classes must fit: an Accelerometer under a MagneticFieldInput matches no row.
        if (object.getType().sameType(row.readingClass) && parent.sameType(row.inputClass)) {
            return &row;
        }
    }
    return nullptr;
}

void IPhoneSensorDevice::followReadingCount(const SensorClass &row, const Reference &parent) {
    // Counted in the store as it is when the call runs. Example: one commit adds two accelerometer
    // readings under an idle input; the first call finds 2, sets the bit and starts the sensor,
    // and the second finds the bit set and returns.
    const bool wanted = getStore()->count(parent, row.readingClass, false, MCriterionTrue()) > 0;
    {
        MThreadMutexLock lock(_runningMutex);
        auto found = _runningInputs.find(parent.instanceId);
        const bool running = found != _runningInputs.end() && (found->value.sensors & row.bit);
        if (running == wanted) {
            return;
        }
        if (wanted) {
            // Makes the entry when none of the input's sensors runs yet; the input's reference is
            // kept for the restart on a source change.
            RunningInput &entry = _runningInputs[parent.instanceId];
            entry.input = parent;
            entry.sensors |= row.bit;
        } else if ((found->value.sensors &= ~row.bit) == 0) {
            _runningInputs.erase(found);
        }
    }
    // The device listens to the source exactly while an accelerometer runs.
    if (row.bit == accelerometerBit) {
        const auto preferences = getContext()->getPreferencesDevice();
        if (wanted) {
            preferences->addPreferenceListener(SensorPreferences::accelerometerSource,
                                               asPreferenceListener());
        } else {
            preferences->removePreferenceListener(SensorPreferences::accelerometerSource,
                                                  asPreferenceListener());
        }
    }
    (_driver.get()->*(wanted ? row.start : row.stop))(parent);
}

void IPhoneSensorDevice::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                                      const MetaObjectList &objects,
                                      const MSimpleSharedPointer<Context> &context) {
    // One call per matching object; further calls for the same input and class end at the running
    // check.
    for (const auto &object : *objects) {
        if (const SensorClass *row = sensorClassOf(*object)) {
            followReadingCount(*row, object->getPartOf());
        }
    }
    SensorDevice::objectsAdded(store, objects, context);
}

void IPhoneSensorDevice::objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                                        const MetaObjectList &newObjects,
                                        const MetaObjectList &oldObjects,
                                        const MSimpleSharedPointer<Context> &context) {
    // A change neither adds nor removes reading objects, so no sensor starts or stops here.
    SensorDevice::objectsChanged(store, newObjects, oldObjects, context);
}

void IPhoneSensorDevice::objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                                        const MetaObjectList &objects,
                                        const MSimpleSharedPointer<Context> &context) {
    for (const auto &object : *objects) {
        // The same follow-up as for added objects, now taking the count toward 0.
        if (const SensorClass *row = sensorClassOf(*object)) {
            followReadingCount(*row, object->getPartOf());
        }
    }
    SensorDevice::objectsRemoved(store, objects, context);
}

// Restarts from the device's own record of running accelerometers rather than from a store
// query: a query reads the reading objects under their node locks, which the delivering thread
// holds while listeners read preferences, and this runs under the preferences' lock.
void IPhoneSensorDevice::preferenceChanged(preferences::PreferencesDevice *, const MUniqueId &id) {
    if (id != SensorPreferences::accelerometerSource) {
        return;
    }
    // The inputs are copied under the mutex, and the driver is called only after the mutex is
    // released.
    MSimpleVector<Reference> inputs;
    {
        MThreadMutexLock lock(_runningMutex);
        for (const auto &entry : _runningInputs) {
            if (entry.value.sensors & accelerometerBit) {
                inputs.append(entry.value.input);
            }
        }
    }
    for (const Reference &input : inputs) {
        // Stop, then start: the driver reads the source preference again when it starts the
        // accelerometer, so the new source takes effect.
        _driver->stopUpdatingAccelerometer(input);
        _driver->startUpdatingAccelerometer(input);
    }
}

} // namespace vorlund::sensor
