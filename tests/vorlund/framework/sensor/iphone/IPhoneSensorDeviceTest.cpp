// The platform sensor device: the driver messages that reading objects coming and going cause,
// logged by a recording driver, and the restart of the accelerometer when its source changes.
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"

#include "tests/support/RecordingSensorDriver.h"
#include "tests/support/SensorStoreFixture.h"
#include "tests/support/Watchdog.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/Gyrometer.h"
#include "vorlund/framework/sensor/GyrometerInput.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/metaobject/Transaction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;
using testsupport::RecordingSensorDriver;

namespace {

using Log = std::vector<RecordingSensorDriver::Entry>;

// Fixture that gives the device a recording driver with four inputs. The enableDriver entry (id 0)
// is checked and taken in the constructor, so every test starts with an empty log.
class IPhoneSensorDeviceTest : public testsupport::SensorStoreFixture {
protected:
    IPhoneSensorDeviceTest() {
        auto driver = std::make_unique<RecordingSensorDriver>(RecordingSensorDriver::Inputs{
            std::make_shared<AccelerometerInput>(), std::make_shared<LocationInput>(),
            std::make_shared<MagneticFieldInput>(), std::make_shared<GyrometerInput>()});
        // The raw pointer is taken before ownership moves into the device; the device keeps the
        // driver alive for as long as recorder is used.
        recorder = driver.get();
        device = std::make_unique<IPhoneSensorDevice>(context, std::move(driver));
        device->setStore(store);
        device->enableDriver();
        EXPECT_EQ(recorder->takeLog(), (Log{{"enableDriver", 0}}));
    }
    // The driver is disabled before the device is destroyed.
    ~IPhoneSensorDeviceTest() override {
        device->disableDriver();
        device.reset();
    }

    // The input object of the given class that the recording driver created.
    const Reference &input(const Reference &classReference) {
        return recorder->input(classReference);
    }
    MUniqueId inputId(const Reference &classReference) { return input(classReference).instanceId; }
    // A new reading object of the class under the input, put in one transaction of its own.
    template <class Reading> Reading subscribe(const Reference &parent) {
        // Each call is its own transaction, so each reaches the device in a callback of its own.
        Reading reading(parent, 0);
        store->put(reading);
        return reading;
    }
    // Several objects in one transaction.
    void putTogether(std::vector<MetaObject *> objects) {
        auto transaction = store->createTransaction();
        for (MetaObject *object : objects) {
            store->put(transaction, *object);
        }
        transaction->commit();
    }
    // Removes the objects' references inside a single transaction.
    void removeTogether(std::vector<MetaObject *> objects) {
        auto transaction = store->createTransaction();
        for (MetaObject *object : objects) {
            store->remove(transaction, object->getReference());
        }
        transaction->commit();
    }

    RecordingSensorDriver *recorder = nullptr;
    std::unique_ptr<IPhoneSensorDevice> device;
};

// Only the first reading under an input starts the sensor. A second reading, and removing one of
// two, log nothing, and removing the last logs the stop.
TEST_F(IPhoneSensorDeviceTest, TheFirstObjectStartsTheSensorAndTheLastStopsIt) {
    const MUniqueId inputId = this->inputId(AccelerometerInput::vocabulary.type);
    const Reference &parent = input(AccelerometerInput::vocabulary.type);
    auto one = subscribe<Accelerometer>(parent);
    EXPECT_EQ(recorder->takeLog(), (Log{{"startUpdatingAccelerometer", inputId}}));
    auto two = subscribe<Accelerometer>(parent);
    store->remove(one);
    EXPECT_EQ(recorder->takeLog(), Log{});
    store->remove(two);
    EXPECT_EQ(recorder->takeLog(), (Log{{"stopUpdatingAccelerometer", inputId}}));
}

// Each reading class maps to its own start and stop messages. Removing the input itself, rather
// than the reading, also stops its sensor.
TEST_F(IPhoneSensorDeviceTest, EachSensorClassHasItsOwnMessages) {
    const struct {
        const Reference &inputClass;
        std::function<void(const Reference &)> subscribe;
        const char *start;
        const char *stop;
    } cases[] = {
        {MagneticFieldInput::vocabulary.type,
         [&](const Reference &parent) { subscribe<MagneticField>(parent); },
         "startUpdatingMagneticField", "stopUpdatingMagneticField"},
        {GyrometerInput::vocabulary.type,
         [&](const Reference &parent) { subscribe<Gyrometer>(parent); }, "startUpdatingGyrometer",
         "stopUpdatingGyrometer"},
        {LocationInput::vocabulary.type,
         [&](const Reference &parent) { subscribe<Location>(parent); }, "startUpdatingLocation",
         "stopUpdatingLocation"},
    };
    for (const auto &c : cases) {
        c.subscribe(input(c.inputClass));
        const MUniqueId id = inputId(c.inputClass);
        EXPECT_EQ(recorder->takeLog(), (Log{{c.start, id}}));
        store->remove(input(c.inputClass));
        EXPECT_EQ(recorder->takeLog(), (Log{{c.stop, id}}));
    }
}

// Three readings added in one transaction give one start, removing two of the three gives nothing,
// and removing the last gives one stop.
TEST_F(IPhoneSensorDeviceTest, SeveralObjectsInOneTransactionStartAndStopOnce) {
    const Reference &parent = input(AccelerometerInput::vocabulary.type);
    const MUniqueId id = parent.instanceId;
    Accelerometer one(parent, 0), two(parent, 0), three(parent, 0);
    putTogether({&one, &two, &three});
    EXPECT_EQ(recorder->takeLog(), (Log{{"startUpdatingAccelerometer", id}}));
    removeTogether({&one, &two});
    EXPECT_EQ(recorder->takeLog(), Log{});
    removeTogether({&three});
    EXPECT_EQ(recorder->takeLog(), (Log{{"stopUpdatingAccelerometer", id}}));

    // Additions split by a removal reach the device in two calls: still one start.
    Accelerometer four(parent, 0), five(parent, 0);
    MagneticField other(input(MagneticFieldInput::vocabulary.type), 0);
    // The field reading is put and the log is cleared first, so the log below holds only the
    // transaction's effects.
    store->put(other);
    recorder->takeLog();
    {
        auto transaction = store->createTransaction();
        store->put(transaction, four);
        store->remove(transaction, other.getReference());
        store->put(transaction, five);
        transaction->commit();
    }
    // The put, remove, put order reaches the device as two additions around a removal, yet only
    // one start is logged. Removing the only magnetic-field reading stops that sensor.
    EXPECT_EQ(recorder->takeLog(),
              (Log{{"startUpdatingAccelerometer", id},
                   {"stopUpdatingMagneticField", other.getPartOf().instanceId}}));
    removeTogether({&four, &five});
    EXPECT_EQ(recorder->takeLog(), (Log{{"stopUpdatingAccelerometer", id}}));
}

// Removing an input that has two readings under it gives a single stop.
TEST_F(IPhoneSensorDeviceTest, RemovingTheInputStopsItsSensors) {
    const Reference &parent = input(AccelerometerInput::vocabulary.type);
    const MUniqueId id = parent.instanceId;
    subscribe<Accelerometer>(parent);
    subscribe<Accelerometer>(parent);
    recorder->takeLog();
    store->remove(parent);
    EXPECT_EQ(recorder->takeLog(), (Log{{"stopUpdatingAccelerometer", id}}));
}

// A reading under an input of another class, or under an empty parent, starts nothing.
TEST_F(IPhoneSensorDeviceTest, ObjectsUnderAnotherInputOrAParentWithoutClassStartNothing) {
    subscribe<Accelerometer>(input(MagneticFieldInput::vocabulary.type));
    subscribe<Accelerometer>(Reference());
    EXPECT_EQ(recorder->takeLog(), Log{});

    // The store refuses a parent without a class name, so it comes straight to the callback,
    // which goes on with the objects after it.
    MSimpleSharedPointer<MetaObject> orphan(new Accelerometer(
        Reference(SensorModelVocabulary::modelKey, MIdentifierCRef(), 0x42), 0x43));
    MSimpleSharedPointer<MetaObject> accelerometer(
        new Accelerometer(input(AccelerometerInput::vocabulary.type), 0));
    // The device is detached as a store listener while the accelerometer is put, so that put
    // starts nothing; it is then attached again. The non-owning wrapper leaves ownership with the
    // unique_ptr.
    const auto self = MSimpleSharedPointer<StoreListener>::nonOwning(device.get());
    store->removeStoreListener(self);
    store->put(accelerometer);
    store->addStoreListener(self);
    auto list = makeMetaObjectList();
    list->append(orphan);
    list->append(accelerometer);
    // The orphan comes first in the list; the single start expected below shows it is skipped and
    // the accelerometer after it is still handled.
    device->objectsAdded(store, list, {});
    EXPECT_EQ(recorder->takeLog(),
              (Log{{"startUpdatingAccelerometer", inputId(AccelerometerInput::vocabulary.type)}}));
}

// A change of accelerometer source restarts the running accelerometer once, as a stop then a
// start, even with two readings. Nothing happens before the sensor runs, for other preferences, or
// after it stops.
TEST_F(IPhoneSensorDeviceTest, ASourceChangeRestartsEachRunningAccelerometerOnce) {
    const Reference &parent = input(AccelerometerInput::vocabulary.type);
    const MUniqueId id = parent.instanceId;
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    EXPECT_EQ(recorder->takeLog(), Log{});

    auto one = subscribe<Accelerometer>(parent);
    auto two = subscribe<Accelerometer>(parent);
    subscribe<MagneticField>(input(MagneticFieldInput::vocabulary.type));
    recorder->takeLog();
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(0)));
    EXPECT_EQ(recorder->takeLog(),
              (Log{{"stopUpdatingAccelerometer", id}, {"startUpdatingAccelerometer", id}}));
    setPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(1)));
    EXPECT_EQ(recorder->takeLog(), Log{});

    // Once the accelerometer stops the device no longer listens to the source.
    removeTogether({&one, &two});
    recorder->takeLog();
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    EXPECT_EQ(recorder->takeLog(), Log{});
}

TEST_F(IPhoneSensorDeviceTest, DisableStopsWhatRunsAndAlwaysReachesTheDriver) {
    // The device's default sensor rate is 50.
    EXPECT_FLOAT_EQ(device->getDefaultSensorRate(), 50.0f);
    const MUniqueId id = inputId(MagneticFieldInput::vocabulary.type);
    subscribe<MagneticField>(input(MagneticFieldInput::vocabulary.type));
    recorder->takeLog();
    // Disabling clears the store struct and logs disableDriver followed by a stop for the running
    // sensor. A second disable still reaches the driver although nothing is running.
    device->disableDriver();
    EXPECT_FALSE(device->getStoreStruct());
    EXPECT_EQ(recorder->takeLog(), (Log{{"disableDriver", 0}, {"stopUpdatingMagneticField", id}}));
    device->disableDriver();
    EXPECT_EQ(recorder->takeLog(), (Log{{"disableDriver", 0}}));
}

// Called from the reading thread. It reads attribute 0 of both objects, and counts calls
// atomically so the main thread can check them afterwards.
class CountingListener : public SensorUpdateListener {
public:
    void sensorUpdated(SensorDevice *, MetaObject *current, MetaObject *previous) override {
        // Touch both objects the way a widget would.
        sum += current->getAttribute(0).getFloat() - previous->getAttribute(0).getFloat();
        calls.fetch_add(1);
    }
    std::atomic<int> calls{0};
    float sum = 0;
};

// A reading thread at 1 kHz while the main thread subscribes, unsubscribes, flips the four
// preferences and changes the source; run under ThreadSanitizer it finds unguarded state, and
// the watchdog finds a lock-order deadlock.
TEST_F(IPhoneSensorDeviceTest, ReadingsAtOneKilohertzWhileTheMainThreadChangesEverything) {
    // Fails the run if the test has not finished within 120 seconds.
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the stress test");
    // Copies of the references, so the reading thread keeps its own values.
    const Reference accelerometerParent = input(AccelerometerInput::vocabulary.type);
    const Reference magneticParent = input(MagneticFieldInput::vocabulary.type);
    CountingListener listener;
    const auto wrapped = SensorDevice::Listener::nonOwning(&listener);

    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    // Each round sends one accelerometer and one field reading. Stepping next by 1 ms and using
    // sleep_until keeps a 1 kHz cadence without the drift a plain sleep would add.
    std::thread readings([&] {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; !stop.load(); ++i) {
            Accelerometer acceleration;
            // x cycles through 0.00 to 1.98 in steps of 0.02.
            acceleration.x = float(i % 100) / 50.0f;
            acceleration.y = -1;
            device->updateSensorInput(accelerometerParent, acceleration, true, true);
            MagneticField field;
            field.x = 40.0f + float(i % 7);
            device->updateSensorInput(magneticParent, field, true, false);
            delivered.fetch_add(1);
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    });

    std::deque<Accelerometer> accelerometers;
    std::deque<MagneticField> fields;
    // In every three rounds, two add one accelerometer and one field with listeners, and the third
    // removes the oldest accelerometer and the two oldest fields. Fields thus stay between 0 and
    // 2, while accelerometers grow by one per three rounds, to 200 after 600.
    for (int i = 0; i < 600; ++i) {
        if (i % 3 != 2) {
            accelerometers.push_back(subscribe<Accelerometer>(accelerometerParent));
            device->addSensorUpdateListener(accelerometers.back().getReference(), wrapped);
            fields.push_back(subscribe<MagneticField>(magneticParent));
            device->addSensorUpdateListener(fields.back().getReference(), wrapped);
        } else {
            device->removeSensorUpdateListener(accelerometers.front().getReference(), wrapped);
            store->remove(accelerometers.front());
            accelerometers.pop_front();
            removeTogether({&fields[0], &fields[1]});
            fields.pop_front();
            fields.pop_front();
        }
        setPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(i % 4)));
        setPreference(SensorPreferences::axisSwap, MValue(i % 2 == 0));
        setPreference(SensorPreferences::magnetometerSmoothing, MValue(i % 3 == 0));
        // The source is 2 in rounds divisible by 5 and 0 otherwise, so it changes often while the
        // accelerometer runs.
        setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(i % 5 == 0 ? 2 : 0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The remaining listeners and readings are removed before the reading thread stops, so the
    // last messages logged are stops.
    for (auto &object : accelerometers) {
        device->removeSensorUpdateListener(object.getReference(), wrapped);
        store->remove(object);
    }
    for (auto &object : fields) {
        store->remove(object);
    }
    stop.store(true);
    readings.join();

    EXPECT_GT(delivered.load(), 0);
    EXPECT_GT(listener.calls.load(), 0);
    // Every start is matched by one stop, in order, and nothing runs at the end.
    int accelerometerRuns = 0, fieldRuns = 0;
    // A message containing "Accelerometer" counts toward that sensor, and any other toward the
    // field. A start adds 1, a stop subtracts 1, and the count must stay at 0 or 1: two starts
    // without a stop, or a stop with nothing running, fail at once.
    for (const auto &[message, id] : recorder->takeLog()) {
        int &runs =
            message.find("Accelerometer") != std::string::npos ? accelerometerRuns : fieldRuns;
        // rfind("start", 0) == 0 tests whether the message begins with "start".
        runs += message.rfind("start", 0) == 0 ? 1 : -1;
        ASSERT_TRUE(runs == 0 || runs == 1) << message;
    }
    EXPECT_EQ(accelerometerRuns, 0);
    EXPECT_EQ(fieldRuns, 0);
}

} // namespace
