// The sensor device: readings reach the reading objects of their class under their input,
// processed where the input has a record; listeners hear readings, store changes and removals;
// records follow the inputs and their preferences.
#include "vorlund/framework/sensor/SensorDevice.h"

#include "tests/support/SensorStoreFixture.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/Gyrometer.h"
#include "vorlund/framework/sensor/GyrometerInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/SensorPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;

namespace {

// A SensorDevice whose default sensor rate is fixed at 10.
class TestSensorDevice : public SensorDevice {
public:
    using SensorDevice::SensorDevice;
    float getDefaultSensorRate() override { return 10.0f; }
};

// What one listener call saw.
struct Heard {
    // previousX is 0 for removals, which have no previous object; the defaulted == lets whole call
    // lists compare with EXPECT_EQ.
    std::string listener;
    std::string call;
    MUniqueId object;
    float x;
    float previousX;
    bool operator==(const Heard &) const = default;
};

class RecordingListener : public SensorUpdateListener {
public:
    RecordingListener(std::string name, std::vector<Heard> &heard)
        : _name(std::move(name)), _heard(heard) {}
    // Each update must describe one object in two states, with the same instance and type; both x
    // values are kept so tests can check the previous state.
    void sensorUpdated(SensorDevice *, MetaObject *current, MetaObject *previous) override {
        EXPECT_EQ(current->getInstanceId(), previous->getInstanceId());
        EXPECT_TRUE(current->getType().sameType(previous->getType()));
        _heard.push_back(
            {_name, "updated", current->getInstanceId(), xOf(*current), xOf(*previous)});
        // onUpdate lets a test run code inside the delivery itself, such as changing registrations
        // while the device is calling listeners.
        if (onUpdate) {
            onUpdate();
        }
    }
    void sensorRemoved(SensorDevice *, MetaObject *object) override {
        _heard.push_back({_name, "removed", object->getInstanceId(), xOf(*object), 0});
    }
    static float xOf(const MetaObject &object) {
        // Looking x up by name lets the same helper read Accelerometer and MagneticField objects.
        return object.getAttribute(object.indexOfAttribute(MIdentifierCRef("x"))).getFloat();
    }

    std::function<void()> onUpdate;

private:
    std::string _name;
    // Bound to the fixture's `heard`, which is declared before `first` and `second`, so it exists
    // before they bind to it.
    std::vector<Heard> &_heard;
};

class SensorDeviceTest : public testsupport::SensorStoreFixture {
protected:
    // The store is set and the driver enabled before the inputs are put, so the device sees each
    // input arrive.
    SensorDeviceTest() {
        device.setStore(store);
        device.enableDriver();
        store->put(accelerometerInput);
        store->put(magneticFieldInput);
        store->put(gyrometerInput);
    }
    ~SensorDeviceTest() override { device.disableDriver(); }

    // The returned copy keeps the original values; storedX reads what the store holds after
    // deliveries.
    template <class Reading> Reading subscribe(const MetaObject &input) {
        Reading reading(input.getReference(), 0);
        store->put(reading);
        return reading;
    }
    SensorDevice::Listener wrap(RecordingListener &listener) {
        // The device does not own the listener; a fresh wrap of the same listener also removes its
        // registrations, as the duplicate-listener test shows.
        return SensorDevice::Listener::nonOwning(&listener);
    }
    // The stored object's x as the store holds it now.
    float storedX(const MetaObject &object) {
        return RecordingListener::xOf(*store->get(object.getReference()));
    }
    void deliverAcceleration(float x, float y = 0, float z = 0) {
        Accelerometer reading;
        reading.x = x;
        reading.y = y;
        reading.z = z;
        // Both processing flags are off, so the accelerometer record passes x, y, z unchanged to
        // the objects.
        device.updateSensorInput(accelerometerInput.getReference(), reading, false, false);
    }

    TestSensorDevice device{context};
    AccelerometerInput accelerometerInput;
    MagneticFieldInput magneticFieldInput;
    GyrometerInput gyrometerInput;
    std::vector<Heard> heard;
    RecordingListener first{"first", heard};
    RecordingListener second{"second", heard};
};

TEST_F(SensorDeviceTest, EveryReadingObjectOfTheClassGetsTheReadingAndItsOwnPreviousState) {
    auto one = subscribe<Accelerometer>(accelerometerInput);
    auto two = subscribe<Accelerometer>(accelerometerInput);
    device.addSensorUpdateListener(one.getReference(), wrap(first));
    device.addSensorUpdateListener(two.getReference(), wrap(second));
    deliverAcceleration(0.5f);

    // A reading that names another parent and object still lands in each object as itself.
    Accelerometer reading(Reference(MagneticFieldInput::vocabulary.type, 0x77), 0x99);
    reading.x = 0.25f;
    device.updateSensorInput(accelerometerInput.getReference(), reading, false, false);

    std::vector<Heard> expected;
    for (float x : {0.5f, 0.25f}) {
        // Each object is fresh before the first delivery, so its previous x is 0; before the
        // second delivery it is 0.5.
        const float before = x == 0.5f ? 0.0f : 0.5f;
        expected.push_back({"first", "updated", one.getInstanceId(), x, before});
        expected.push_back({"second", "updated", two.getInstanceId(), x, before});
    }
    // Both lists are sorted, x descending then by listener name, so the check does not depend on
    // the order the device calls listeners.
    std::sort(expected.begin(), expected.end(), [](const Heard &a, const Heard &b) {
        return a.x > b.x || (a.x == b.x && a.listener < b.listener);
    });
    std::sort(heard.begin(), heard.end(), [](const Heard &a, const Heard &b) {
        return a.x > b.x || (a.x == b.x && a.listener < b.listener);
    });
    EXPECT_EQ(heard, expected);
    for (const auto &object : {one, two}) {
        const auto stored = store->get(object.getReference());
        EXPECT_FLOAT_EQ(RecordingListener::xOf(*stored), 0.25f);
        EXPECT_EQ(stored->getPartOf(), accelerometerInput.getReference());
        EXPECT_EQ(stored->getInstanceId(), object.getInstanceId());
    }
}

TEST_F(SensorDeviceTest, AReadingReachesOnlyObjectsOfItsOwnClass) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    // A MagneticField under the accelerometer input is of another class, so an acceleration must
    // neither reach its listener nor change its stored x.
    auto stranger = subscribe<MagneticField>(accelerometerInput);
    device.addSensorUpdateListener(accelerometer.getReference(), wrap(first));
    device.addSensorUpdateListener(stranger.getReference(), wrap(second));
    deliverAcceleration(0.5f);
    EXPECT_EQ(heard, (std::vector<Heard>{
                         {"first", "updated", accelerometer.getInstanceId(), 0.5f, 0.0f}}));
    EXPECT_FLOAT_EQ(storedX(stranger), 0.0f);
}

TEST_F(SensorDeviceTest, ReadingsAreDroppedWhileTheDriverIsDisabledOrForUnknownInputs) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    device.addSensorUpdateListener(accelerometer.getReference(), wrap(first));
    // Disabling the driver drops the store, as getStoreStruct shows, so the following delivery
    // reaches nothing.
    device.disableDriver();
    EXPECT_FALSE(device.getStoreStruct());
    deliverAcceleration(0.5f);

    device.enableDriver();
    Accelerometer reading;
    reading.x = 0.5f;
    // This input reference is of the right type but was never put in the store, so the reading is
    // dropped too.
    device.updateSensorInput(Reference(AccelerometerInput::vocabulary.type, 0x1234), reading, false,
                             false);
    EXPECT_TRUE(heard.empty());
    EXPECT_FLOAT_EQ(storedX(accelerometer), 0.0f);
}

TEST_F(SensorDeviceTest, ProcessedReadingsAreTurnedAndTheCallerSeesTheProcessedValues) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    auto gyrometer = subscribe<Gyrometer>(gyrometerInput);
    setPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(1)));

    Accelerometer reading;
    reading.x = 1;
    reading.y = 2;
    reading.z = 3;
    // Orientation 1 turns (1, 2) into (2, −1); the caller's reading is changed in place and
    // matches what is stored.
    device.updateSensorInput(accelerometerInput.getReference(), reading, false, true);
    EXPECT_FLOAT_EQ(reading.x, 2);
    EXPECT_FLOAT_EQ(reading.y, -1);
    EXPECT_FLOAT_EQ(storedX(accelerometer), 2);

    // An input without a record passes its readings as they came.
    Gyrometer rotation;
    rotation.x = 1;
    rotation.y = 2;
    rotation.yaw = 0.5f;
    // The gyrometer input has no record, so even with both flags on, the first two attributes keep
    // 1 and 2 as given.
    device.updateSensorInput(gyrometerInput.getReference(), rotation, true, true);
    const auto stored = store->get(gyrometer.getReference());
    EXPECT_FLOAT_EQ(stored->getAttribute(0).getFloat(), 1);
    EXPECT_FLOAT_EQ(stored->getAttribute(1).getFloat(), 2);

    // The raw form skips the record.
    reading.x = 1;
    reading.y = 2;
    // The raw form skips the record, so the stored x is 1 even though orientation 1 is still set.
    device.updateSensorInputRaw(accelerometerInput.getReference(), reading);
    EXPECT_FLOAT_EQ(storedX(accelerometer), 1);
}

TEST_F(SensorDeviceTest, ANonFiniteSampleReachesNoObject) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    device.addSensorUpdateListener(accelerometer.getReference(), wrap(first));
    Accelerometer reading;
    reading.x = std::numeric_limits<float>::quiet_NaN();
    // The record rejects the NaN, so the device neither writes the object nor calls its listener.
    device.updateSensorInput(accelerometerInput.getReference(), reading, true, true);
    EXPECT_TRUE(heard.empty());
    EXPECT_FLOAT_EQ(storedX(accelerometer), 0.0f);
}

TEST_F(SensorDeviceTest, ListenersAddedTwiceAreCalledTwiceAndRemovedTogether) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    const Reference &object = accelerometer.getReference();
    device.addSensorUpdateListener(object, wrap(first));
    device.addSensorUpdateListener(object, wrap(first));
    device.addSensorUpdateListener(object, wrap(second));
    device.addSensorUpdateListener(object, wrap(first));
    deliverAcceleration(0.5f);
    // Three registrations of first plus one of second give four calls for one reading.
    EXPECT_EQ(heard.size(), 4u);

    heard.clear();
    // One removal takes away all three registrations of first; removing from a reference nobody
    // registered changes nothing.
    device.removeSensorUpdateListener(object, wrap(first));
    device.removeSensorUpdateListener(Reference(Accelerometer::vocabulary.type, 0x55), wrap(first));
    deliverAcceleration(0.75f);
    EXPECT_EQ(heard, (std::vector<Heard>{
                         {"second", "updated", accelerometer.getInstanceId(), 0.75f, 0.5f}}));
}

// During the first delivery, first's callback removes second and adds first again. The delivery
// still calls both listeners; the next one calls first twice and never second.
TEST_F(SensorDeviceTest, AListenerChangingRegistrationsDoesNotChangeTheCallUnderWay) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    const Reference &object = accelerometer.getReference();
    device.addSensorUpdateListener(object, wrap(first));
    device.addSensorUpdateListener(object, wrap(second));
    first.onUpdate = [&] {
        device.removeSensorUpdateListener(object, wrap(second));
        device.addSensorUpdateListener(object, wrap(first));
        // Clearing the callback makes it run only once, so the second delivery does not change the
        // registrations again.
        first.onUpdate = nullptr;
    };
    deliverAcceleration(0.5f);
    EXPECT_EQ(heard.size(), 2u);
    heard.clear();
    deliverAcceleration(0.75f);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].listener, "first");
    EXPECT_EQ(heard[1].listener, "first");
}

TEST_F(SensorDeviceTest, StoreChangesAndRemovalsReachTheListeners) {
    auto accelerometer = subscribe<Accelerometer>(accelerometerInput);
    device.addSensorUpdateListener(accelerometer.getReference(), wrap(first));
    device.addSensorUpdateListener(accelerometer.getReference(), wrap(second));
    accelerometer.x = 0.5f;
    store->put(accelerometer);
    store->remove(accelerometer);
    const MUniqueId id = accelerometer.getInstanceId();
    // Compared in order: first is heard before second, the order they were registered. The removal
    // reports the stored x of 0.5.
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", "updated", id, 0.5f, 0.0f},
                                         {"second", "updated", id, 0.5f, 0.0f},
                                         {"first", "removed", id, 0.5f, 0},
                                         {"second", "removed", id, 0.5f, 0}}));
}

// Only the accelerometer and magnetic inputs get records. The accelerometer record starts adaptive
// and the magnetic one does not, and each follows only its own preference.
TEST_F(SensorDeviceTest, RecordsFollowTheInputsAndTheirSmoothingPreferences) {
    const auto accelerometerRecord = device.inputMetaData(accelerometerInput.getReference());
    const auto magneticRecord = device.inputMetaData(magneticFieldInput.getReference());
    ASSERT_TRUE(accelerometerRecord);
    ASSERT_TRUE(magneticRecord);
    EXPECT_FALSE(device.inputMetaData(gyrometerInput.getReference()));
    EXPECT_TRUE(accelerometerRecord->isAdaptiveSmoothing());
    EXPECT_FALSE(magneticRecord->isAdaptiveSmoothing());

    setPreference(SensorPreferences::magnetometerSmoothing, MValue(true));
    EXPECT_TRUE(magneticRecord->isAdaptiveSmoothing());
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    EXPECT_FALSE(accelerometerRecord->isAdaptiveSmoothing());
    EXPECT_TRUE(magneticRecord->isAdaptiveSmoothing());

    // A removed input's record is dropped and no longer listens: the preference device would
    // otherwise call a released record.
    store->remove(accelerometerInput);
    EXPECT_FALSE(device.inputMetaData(accelerometerInput.getReference()));
    // A use count of 1 means the test's handle is the last owner after removal; the later source
    // change then leaves its table at three-step.
    EXPECT_EQ(accelerometerRecord.useCount(), 1);
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(0)));
    EXPECT_FALSE(accelerometerRecord->isAdaptiveSmoothing());
}

// Records made after the preferences change take their tables from the preferences at creation:
// source 2 gives three-step, and magnetometer smoothing gives adaptive.
TEST_F(SensorDeviceTest, ARecordIsMadeWithTheSmoothingTableItsPreferenceSays) {
    store->remove(accelerometerInput);
    store->remove(magneticFieldInput);
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    setPreference(SensorPreferences::magnetometerSmoothing, MValue(true));
    AccelerometerInput accelerometer;
    MagneticFieldInput magnetic;
    store->put(accelerometer);
    store->put(magnetic);
    EXPECT_FALSE(device.inputMetaData(accelerometer.getReference())->isAdaptiveSmoothing());
    EXPECT_TRUE(device.inputMetaData(magnetic.getReference())->isAdaptiveSmoothing());
}

} // namespace
