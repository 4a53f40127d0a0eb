// The platform sensor driver over a scripted source: the inputs it puts for what the source
// offers, the source calls that subscriptions cause, device motion shared by the gyrometer and
// the gravity accelerometer, the four-to-one reduction and the sample times.
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"

#include "tests/support/SensorStoreFixture.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/Gyrometer.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;
using namespace platform::motion;
using platform::location::LocationSample;

namespace {

// A source whose samples the test hands over itself, on its own thread, and that logs every
// start and stop.
class ScriptedSource : public MotionSource, public platform::location::LocationSource {
public:
    // Only the accelerometer is reported available without a flag. The other three answers come
    // from the public flags below, so a test can shape the device before enable() and change which
    // inputs the driver puts.
    const char *name() const override { return "scripted"; }
    bool isAccelerometerAvailable() const override { return true; }
    bool isDeviceMotionAvailable() const override { return deviceMotion; }
    bool isHeadingAvailable() const override { return heading; }
    bool isLocationServicesEnabled() const override { return location; }

    // Keeping the interval in the log lets tests check the rate the driver asks for: 0.02 s
    // formats through std::to_string as "0.020000". The stored handler is what a test calls to
    // play a sample arriving from the source.
    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override {
        log.push_back("startAccelerometer " + std::to_string(interval));
        onAccelerometer = std::move(handler);
    }
    // Clearing the handler means a test can tell a stopped stream from a running one, as
    // ASSERT_TRUE(source->onDeviceMotion) does after the accelerometer stops.
    void stopAccelerometerUpdates() override {
        log.push_back("stopAccelerometer");
        onAccelerometer = nullptr;
    }
    // The interval is dropped here, so device motion, heading and location entries in the log
    // carry no rate.
    void startDeviceMotionUpdates(double, DeviceMotionHandler handler) override {
        log.push_back("startDeviceMotion");
        onDeviceMotion = std::move(handler);
    }
    void stopDeviceMotionUpdates() override {
        log.push_back("stopDeviceMotion");
        onDeviceMotion = nullptr;
    }
    void startHeadingUpdates(double, HeadingHandler handler) override {
        log.push_back("startHeading");
        onHeading = std::move(handler);
    }
    void stopHeadingUpdates() override {
        log.push_back("stopHeading");
        onHeading = nullptr;
    }
    void startUpdatingLocation(LocationHandler handler, ErrorHandler) override {
        log.push_back("startLocation");
        onLocation = std::move(handler);
    }
    void stopUpdatingLocation() override {
        log.push_back("stopLocation");
        onLocation = nullptr;
    }

    // Hands back the calls made since the last take and empties the log. Each comparison then sees
    // only the calls caused by the steps just before it.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    // All true by default, so enable() offers all four inputs. A test clears them before enable()
    // to model a smaller device.
    bool deviceMotion = true;
    bool heading = true;
    bool location = true;
    std::vector<std::string> log;
    AccelerometerHandler onAccelerometer;
    DeviceMotionHandler onDeviceMotion;
    HeadingHandler onHeading;
    LocationHandler onLocation;
};

using CallLog = std::vector<std::string>;

class IPhoneSensorDriverTest : public testsupport::SensorStoreFixture {
protected:
    // The device is disabled here, while the store from the fixture base and the scripted source
    // still exist. Enabling and disabling put and remove the inputs in the store, as the first
    // test shows.
    ~IPhoneSensorDriverTest() override {
        if (device) {
            device->disableDriver();
        }
    }
    // The one scripted source serves as both the motion source and the location source. The third
    // argument queues main-thread blocks in mainThread instead of running them, so a test chooses
    // when that work happens by calling runMainThread().
    void enable() {
        auto owned = std::make_unique<IPhoneSensorDriver>(
            source, source,
            [this](std::function<void()> block) { mainThread.push_back(std::move(block)); });
        // A raw pointer only: the device takes ownership on the next line. So driver is valid just
        // while device lives.
        driver = owned.get();
        device = std::make_unique<IPhoneSensorDevice>(context, std::move(owned));
        // The store is set before enableDriver() because enabling puts the inputs into it.
        device->setStore(store);
        device->enableDriver();
    }
    // The input of a class in the store, or the none Reference.
    Reference inputOf(const Reference &classReference) {
        // Looks for objects of the class anywhere in the store with an always-true criterion.
        const auto found = store->query(Reference(), classReference, false, MCriterionTrue(), 0, -1,
                                        MStringCRef());
        // Zero matches, or more than one, give the none Reference. A missing input then shows up
        // as isObject() being false.
        return found->size() == 1 ? (*found)[0]->getReference() : Reference();
    }
    template <class Reading> Reading subscribe(const Reference &inputClass) {
        // Putting a reading that refers to the input is what subscribes. The source calls it
        // causes appear in the log right after, as in the accelerometer test that expects
        // "startAccelerometer 0.020000".
        Reading reading(inputOf(inputClass), 0);
        store->put(reading);
        return reading;
    }
    template <class Reading> Reading stored(const Reading &reading) {
        Reading copy;
        store->get(reading.getReference(), copy);
        return copy;
    }
    // The rotation rate is (r, −r, 2r), so each check of y and z can be derived from x. Gravity
    // and yaw stay fixed, so only the rate and the time differ between samples.
    static DeviceMotionSample motion(double rate, double time) {
        DeviceMotionSample sample;
        sample.rotationRate = {rate, -rate, 2 * rate};
        sample.gravity = {0.5, 0, -0.5};
        sample.yaw = 0.25;
        sample.timestamp = time;
        return sample;
    }

    // Runs the blocks posted to the main thread so far.
    void runMainThread() {
        // The queue is swapped out before running. Blocks posted while these run wait for the next
        // call.
        for (auto &block : std::exchange(mainThread, {})) {
            block();
        }
    }

    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    std::vector<std::function<void()>> mainThread;
    IPhoneSensorDriver *driver = nullptr;
    std::unique_ptr<IPhoneSensorDevice> device;
};

TEST_F(IPhoneSensorDriverTest, EnablePutsTheInputsOfWhatTheSourceOffers) {
    enable();
    EXPECT_TRUE(inputOf(AccelerometerInput::vocabulary.type).isObject());
    EXPECT_TRUE(inputOf(MagneticFieldInput::vocabulary.type).isObject());
    EXPECT_TRUE(inputOf(GyrometerInput::vocabulary.type).isObject());
    EXPECT_TRUE(inputOf(LocationInput::vocabulary.type).isObject());
    // The magnetic field input gets a smoothing factor of 0.5 and the accelerometer 1.0, as set by
    // the driver's metadata.
    EXPECT_FLOAT_EQ(
        device->inputMetaData(inputOf(MagneticFieldInput::vocabulary.type))->getSmoothingFactor(),
        0.5f);
    EXPECT_FLOAT_EQ(
        device->inputMetaData(inputOf(AccelerometerInput::vocabulary.type))->getSmoothingFactor(),
        1.0f);

    // Enabled again, the same inputs come back under the same ids.
    const Reference accelerometer = inputOf(AccelerometerInput::vocabulary.type);
    // Disabling removes the input from the store; the later instanceId check shows the id is kept
    // for re-enabling.
    device->disableDriver();
    EXPECT_FALSE(inputOf(AccelerometerInput::vocabulary.type).isObject());
    device->enableDriver();
    EXPECT_EQ(inputOf(AccelerometerInput::vocabulary.type).instanceId, accelerometer.instanceId);
}

TEST_F(IPhoneSensorDriverTest, ADeviceWithOnlyAnAccelerometerGetsOnlyItsInput) {
    // Preference value 2 asks for device motion, which this source lacks. The subscription below
    // has to start the plain accelerometer instead.
    source->deviceMotion = source->heading = source->location = false;
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    enable();
    EXPECT_TRUE(inputOf(AccelerometerInput::vocabulary.type).isObject());
    EXPECT_FALSE(inputOf(MagneticFieldInput::vocabulary.type).isObject());
    EXPECT_FALSE(inputOf(GyrometerInput::vocabulary.type).isObject());
    EXPECT_FALSE(inputOf(LocationInput::vocabulary.type).isObject());
    // Gravity mode falls back to the accelerometer.
    subscribe<Accelerometer>(AccelerometerInput::vocabulary.type);
    EXPECT_EQ(source->takeLog(), (CallLog{"startAccelerometer 0.020000"}));
}

TEST_F(IPhoneSensorDriverTest, AccelerometerSamplesAreSmoothedCalibratedAndTimedByTheWallClock) {
    enable();
    auto reading = subscribe<Accelerometer>(AccelerometerInput::vocabulary.type);
    ASSERT_TRUE(source->onAccelerometer);
    // The wall clock as the driver reads it: time() reads a coarser clock, which may still be in
    // the second before.
    const auto wallSeconds = [] {
        return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    };
    // Taken before the sample is handed over, so the stored time must lie between this and the
    // read after storing.
    const time_t before = wallSeconds();
    // A first step above 1 g is followed at once.
    source->onAccelerometer({{1.5, -2, 3}, 12.0});
    const auto value = stored(reading);
    EXPECT_FLOAT_EQ(value.x, 1.5f);
    EXPECT_FLOAT_EQ(value.y, -2);
    EXPECT_FLOAT_EQ(value.z, 3);
    EXPECT_GE(value.timestamp.seconds, before);
    EXPECT_LE(value.timestamp.seconds, wallSeconds());
}

TEST_F(IPhoneSensorDriverTest, GravityComesWithEveryFourthDeviceMotionSampleUnsmoothed) {
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    enable();
    auto reading = subscribe<Accelerometer>(AccelerometerInput::vocabulary.type);
    EXPECT_EQ(source->takeLog(), (CallLog{"startDeviceMotion"}));
    // Three samples give no gravity reading yet, so the stored x stays at its initial 0.
    for (int i = 0; i < 3; ++i) {
        source->onDeviceMotion(motion(1, 10 + i * 0.02));
        EXPECT_FLOAT_EQ(stored(reading).x, 0) << i;
    }
    // The fourth sample completes a block of four. Gravity (0.5, 0, −0.5) is stored, timed by this
    // sample's 10.06.
    source->onDeviceMotion(motion(1, 10.06));
    // Not smoothed: the filter would have taken 0.4 of the step of 0.5.
    EXPECT_FLOAT_EQ(stored(reading).x, 0.5f);
    EXPECT_FLOAT_EQ(stored(reading).z, -0.5f);
    EXPECT_EQ(stored(reading).timestamp,
              IPhoneSensorDriver::motionTime(driver->getBootTime(), 10.06));
}

TEST_F(IPhoneSensorDriverTest, TheGyrometerReadingIsTheTimeWeightedMeanOfFourSamples) {
    enable();
    auto reading = subscribe<Gyrometer>(GyrometerInput::vocabulary.type);
    // Two blocks. In the second all rates are 10, so its mean is 10 whatever the times are.
    const double rates[] = {1, 2, 3, 4, 10, 10, 10, 10};
    const double times[] = {0, 1, 2, 4, 5, 5.5, 7, 7.25};
    for (int i = 0; i < 8; ++i) {
        source->onDeviceMotion(motion(rates[i], times[i]));
        const auto value = stored(reading);
        if (i == 3) {
            // (3 × 1 + 5 × 1 + 7 × 2) × 0.5 / 4
            EXPECT_FLOAT_EQ(value.x, 2.75f);
            EXPECT_FLOAT_EQ(value.y, -2.75f);
            EXPECT_FLOAT_EQ(value.z, 5.5f);
            EXPECT_FLOAT_EQ(value.yaw, 0.25f);
        } else if (i == 7) {
            EXPECT_FLOAT_EQ(value.x, 10);
        } else {
            // Before the first block completes the reading is still 0. Between the blocks it keeps
            // the 2.75 of the first.
            EXPECT_FLOAT_EQ(value.x, i < 3 ? 0.0f : 2.75f) << "sample " << i + 1;
        }
    }
}

// Whatever times a block's samples carry, its reading is a mean of their rates: weighted by time
// where the times go forward, else plain.
TEST_F(IPhoneSensorDriverTest, EveryBlockGivesAMeanOfItsRatesWhateverItsTimes) {
    // The last two cases take the plain mean. With all four times equal, (1+2+3+6)/4 = 3. With
    // times 0, 5, 1, 2, which go backward, (0+0+10+0)/4 = 2.5.
    const struct {
        const char *name;
        double rates[4];
        double times[4];
        float mean;
    } cases[] = {
        // (3 × 1 + 5 × 1 + 7 × 2) × 0.5 / 4
        {"uneven steps", {1, 2, 3, 4}, {0, 1, 2, 4}, 2.75f},
        {"equal rates", {10, 10, 10, 10}, {5, 5.5, 7, 7.25}, 10},
        // (3 × 0 + 5 × 1 + 7 × 1) × 0.5 / 2: two of them at one time still span a time.
        {"two samples at one time", {1, 2, 3, 4}, {0, 0, 1, 2}, 3},
        {"one time for all four", {1, 2, 3, 6}, {7, 7, 7, 7}, 3},
        {"out of order", {0, 0, 10, 0}, {0, 5, 1, 2}, 2.5f},
    };
    enable();
    auto reading = subscribe<Gyrometer>(GyrometerInput::vocabulary.type);
    // Each case is exactly four samples, so each case completes one block and gives one reading of
    // its own.
    for (const auto &c : cases) {
        for (int i = 0; i < 4; ++i) {
            source->onDeviceMotion(motion(c.rates[i], c.times[i]));
        }
        const auto value = stored(reading);
        EXPECT_FLOAT_EQ(value.x, c.mean) << c.name;
        EXPECT_FLOAT_EQ(value.y, -c.mean) << c.name;
        EXPECT_FLOAT_EQ(value.z, 2 * c.mean) << c.name;
    }
}

// The accelerometer in gravity mode and the gyrometer share device motion: either stopping
// leaves the other's readings running.
TEST_F(IPhoneSensorDriverTest, DeviceMotionRunsWhileEitherOfItsUsersDoes) {
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    enable();
    auto acceleration = subscribe<Accelerometer>(AccelerometerInput::vocabulary.type);
    auto rotation = subscribe<Gyrometer>(GyrometerInput::vocabulary.type);
    // Two subscribers, one start: device motion is started once for both.
    EXPECT_EQ(source->takeLog(), (CallLog{"startDeviceMotion"}));
    store->remove(acceleration);
    // Only "stopAccelerometer" is logged. Device motion keeps running for the gyrometer, and its
    // handler is still set.
    EXPECT_EQ(source->takeLog(), (CallLog{"stopAccelerometer"}));
    ASSERT_TRUE(source->onDeviceMotion);
    for (int i = 0; i < 4; ++i) {
        // Four samples of rate 2 at times 0 to 3 form one block. Its time-weighted mean is 2.
        source->onDeviceMotion(motion(2, i));
    }
    EXPECT_FLOAT_EQ(stored(rotation).x, 2);
    store->remove(rotation);
    // With its last user gone, device motion stops.
    EXPECT_EQ(source->takeLog(), (CallLog{"stopDeviceMotion"}));
}

TEST_F(IPhoneSensorDriverTest, ASourceChangeRestartsTheAccelerometerFromTheNewSource) {
    enable();
    subscribe<Accelerometer>(AccelerometerInput::vocabulary.type);
    EXPECT_EQ(source->takeLog(), (CallLog{"startAccelerometer 0.020000"}));
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(2)));
    // Switching to value 2 while subscribed stops the plain accelerometer and starts device
    // motion, with no new subscription.
    EXPECT_EQ(source->takeLog(), (CallLog{"stopAccelerometer", "startDeviceMotion"}));
    setPreference(SensorPreferences::accelerometerSource, MValue(int32_t(0)));
    // Switching back logs a stop of both streams before the plain accelerometer starts again at
    // 0.02 s.
    EXPECT_EQ(source->takeLog(),
              (CallLog{"stopAccelerometer", "stopDeviceMotion", "startAccelerometer 0.020000"}));
}

TEST_F(IPhoneSensorDriverTest, HeadingAndLocationReachTheirReadingsAsTheSourceGaveThem) {
    setPreference(SensorPreferences::magnetometerSmoothing, MValue(true));
    enable();
    auto field = subscribe<MagneticField>(MagneticFieldInput::vocabulary.type);
    auto location = subscribe<Location>(LocationInput::vocabulary.type);
    EXPECT_EQ(source->takeLog(), (CallLog{"startHeading", "startLocation"}));
    source->onHeading({{-30, 12.5, -44}, 123, 126, 5, 7.0});
    // The fields are checked below in this order: latitude, longitude, accuracy, altitude,
    // altitude accuracy, speed, course.
    source->onLocation({47.25, 8.5, 4, 420, 9, 1.5, 270});
    // Both wait for the main thread.
    EXPECT_FLOAT_EQ(stored(field).x, 0);
    EXPECT_EQ(stored(location).latitude, 0);
    runMainThread();
    const auto heading = stored(field);
    // Smoothed by the adaptive table, which takes a first step above 1 µT whole.
    EXPECT_FLOAT_EQ(heading.x, -30);
    EXPECT_FLOAT_EQ(heading.y, 12.5f);
    EXPECT_FLOAT_EQ(heading.z, -44);
    EXPECT_FLOAT_EQ(heading.heading, 123);
    EXPECT_FLOAT_EQ(heading.trueHeading, 126);
    EXPECT_FLOAT_EQ(heading.accuracy, 5);
    const auto where = stored(location);
    EXPECT_EQ(where.latitude, 47.25);
    EXPECT_EQ(where.longitude, 8.5);
    EXPECT_EQ(where.accuracy, 4);
    EXPECT_EQ(where.altitude, 420);
    EXPECT_EQ(where.altitudeAccuracy, 9);
    EXPECT_EQ(where.speed, 1.5);
    EXPECT_EQ(where.course, 270);
}

// A sample still on its way to the main thread when its stream stops is dropped there, also when
// the stream has started again meanwhile.
TEST_F(IPhoneSensorDriverTest, SamplesReachingTheMainThreadAfterTheirStopAreDropped) {
    setPreference(SensorPreferences::magnetometerSmoothing, MValue(true));
    enable();
    auto field = subscribe<MagneticField>(MagneticFieldInput::vocabulary.type);
    auto location = subscribe<Location>(LocationInput::vocabulary.type);
    source->onHeading({{-30, 12.5, -44}, 123, 126, 5, 7.0});
    source->onLocation({47.25, 8.5, 4, 420, 9, 1.5, 270});
    // The samples above are still queued when both readings leave the store, and new subscriptions
    // then restart both streams.
    store->remove(field);
    store->remove(location);
    const auto fieldAgain = subscribe<MagneticField>(MagneticFieldInput::vocabulary.type);
    const auto locationAgain = subscribe<Location>(LocationInput::vocabulary.type);
    EXPECT_EQ(source->takeLog(), (CallLog{"startHeading", "startLocation", "stopHeading",
                                          "stopLocation", "startHeading", "startLocation"}));
    // The queued blocks belong to the stopped streams. Although the streams run again, those
    // blocks store nothing, so the new readings stay 0.
    runMainThread();
    EXPECT_FLOAT_EQ(stored(fieldAgain).x, 0);
    EXPECT_EQ(stored(locationAgain).latitude, 0);

    // Samples arriving after the restart are delivered normally once the main thread runs.
    source->onHeading({{5, 6, 7}, 1, 2, 3, 8.0});
    source->onLocation({-33.5, 151.25, 4, 20, 9, 0, 90});
    runMainThread();
    EXPECT_FLOAT_EQ(stored(fieldAgain).x, 5);
    EXPECT_EQ(stored(locationAgain).latitude, -33.5);
}

// A source that hands over fixes faster than the main thread takes them (a flooding daemon)
// queues no more than one delivery, which brings the latest fix; the next fix is delivered again.
TEST_F(IPhoneSensorDriverTest, OnlyTheLatestFixWaitsForTheMainThread) {
    enable();
    auto location = subscribe<Location>(LocationInput::vocabulary.type);
    // Latitude is fix / 20, so the last fix, 1000, carries 50.
    for (int fix = 1; fix <= 1000; ++fix) {
        source->onLocation({fix / 20.0, 8.5, 4, 420, 9, 1.5, 270});
    }
    // A thousand fixes leave one queued block, and running it stores the latest fix.
    EXPECT_EQ(mainThread.size(), 1u);
    runMainThread();
    EXPECT_EQ(stored(location).latitude, 50);
    source->onLocation({-33.5, 151.25, 4, 20, 9, 0, 90});
    // After the queue ran, the next fix queues a block of its own.
    EXPECT_EQ(mainThread.size(), 1u);
    runMainThread();
    EXPECT_EQ(stored(location).latitude, -33.5);
}

TEST_F(IPhoneSensorDriverTest, MotionTimeIsTheBootMomentPlusTheSampleTime) {
    // 400 s plus 100.25 s gives 500 s and 250000 µs.
    EXPECT_EQ(IPhoneSensorDriver::motionTime({400, 0}, 100.25), (MDateTime{500, 250000}));
    // The boot moment's microseconds carry.
    EXPECT_EQ(IPhoneSensorDriver::motionTime({400, 900000}, 100.25), (MDateTime{501, 150000}));

    enable();
    timespec boot{};
    // Reading CLOCK_BOOTTIME as the sample time stands for a sample taken now. The converted time
    // must then be within a second of the wall clock.
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const MDateTime now = IPhoneSensorDriver::motionTime(
        driver->getBootTime(), double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9);
    EXPECT_NEAR(double(now.seconds), double(time(nullptr)), 1.0);
}

} // namespace
