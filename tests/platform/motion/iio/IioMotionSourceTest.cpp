// The IIO source over described sysfs devices (phone.umockdev, run under umockdev-run): an
// accelerometer with a scale and a mount matrix, and a magnetometer with a scale and an offset
// on x, read in the platform's units and axes; and the same devices with files that cannot be
// read or hold what no sensor gives, changed in umockdev's testbed while the test runs.
#include "platform/motion/IioMotionSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::motion;

namespace {

// What phone.umockdev's sensors read (the hand computations below).
const Vector3 acceleration{2 / 9.80665, 1 / 9.80665, -9.81 / 9.80665};
const Vector3 field{31, -10, -44};

const std::string accelerometer = "the IIO accelerometer iio:device0 (accel_3d)";
const std::string magnetometer = "the IIO magnetometer iio:device1 (magn_3d)";

// umockdev's testbed, which stands for the system's /sys (the test runs under umockdev-run).
std::filesystem::path testbed() {
    const char *folder = std::getenv("UMOCKDEV_DIR");
    if (!folder) {
        throw std::runtime_error("not run under umockdev-run");
    }
    return std::filesystem::path(folder) / "sys";
}

// One attribute file of the described devices ("accelerometer/iio:device0/in_accel_x_raw"),
// replaced or removed for a test's scope and put back afterwards. Each change is whole (a file
// renamed into place), so a reader never sees it half written.
class TestbedAttribute {
public:
    explicit TestbedAttribute(const std::string &file)
        : _path(testbed() / "devices/platform" / file) {
        std::ifstream in(_path);
        _original.assign(std::istreambuf_iterator<char>(in), {});
        EXPECT_FALSE(_original.empty()) << _path;
    }
    TestbedAttribute(const TestbedAttribute &) = delete;
    TestbedAttribute &operator=(const TestbedAttribute &) = delete;
    ~TestbedAttribute() { write(_original); }

    void write(const std::string &text) const {
        const std::filesystem::path replacement = _path.string() + ".new";
        std::ofstream(replacement) << text;
        std::filesystem::rename(replacement, _path);
    }
    void remove() const { std::filesystem::remove(_path); }
    void restore() const { write(_original); }

private:
    std::filesystem::path _path;
    std::string _original;
};

// A device added to the described ones for a test's scope, as the kernel lists it under the IIO
// bus.
class TestbedDevice {
public:
    TestbedDevice(const std::string &folder, const std::string &id,
                  const std::vector<std::pair<std::string, std::string>> &attributes) {
        _device = testbed() / "devices/platform" / folder / id;
        _listed = testbed() / "bus/iio/devices" / id;
        std::filesystem::create_directories(_device);
        for (const auto &[name, text] : attributes) {
            std::ofstream(_device / name) << text << "\n";
        }
        std::filesystem::create_directory_symlink(
            std::filesystem::path("../../../devices/platform") / folder / id, _listed);
    }
    TestbedDevice(const TestbedDevice &) = delete;
    TestbedDevice &operator=(const TestbedDevice &) = delete;
    ~TestbedDevice() {
        std::filesystem::remove(_listed);
        std::filesystem::remove_all(_device.parent_path());
    }

private:
    std::filesystem::path _device;
    std::filesystem::path _listed;
};

// Collects the notices of a source, from whichever thread says them.
class Notices {
public:
    platform::SourceNotices handler() {
        return [this](const std::string &notice) {
            std::lock_guard lock(_mutex);
            _said.push_back(notice);
            _changed.notify_all();
        };
    }
    std::vector<std::string> said() const {
        std::lock_guard lock(_mutex);
        return _said;
    }
    bool waitForCount(std::size_t count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return _said.size() >= count; });
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _said;
};

void expectNear(const std::optional<Vector3> &read, const Vector3 &expected,
                const std::string &what) {
    ASSERT_TRUE(read) << what;
    EXPECT_NEAR(read->x, expected.x, 1e-9) << what;
    EXPECT_NEAR(read->y, expected.y, 1e-9) << what;
    EXPECT_NEAR(read->z, expected.z, 1e-9) << what;
}

class IioMotionSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = IioMotionSource::open(notices.handler());
        ASSERT_TRUE(opened) << opened.error();
        source = opened.value();
    }
    Notices notices;
    std::shared_ptr<IioMotionSource> source;
};

TEST_F(IioMotionSourceTest, FindsTheSensorsTheSystemDescribes) {
    EXPECT_TRUE(source->isAccelerometerAvailable());
    EXPECT_TRUE(source->isHeadingAvailable());
    // No gyroscope: no device motion.
    EXPECT_FALSE(source->isDeviceMotionAvailable());
    EXPECT_EQ(notices.said(), std::vector<std::string>{});
}

TEST_F(IioMotionSourceTest, AccelerationIsInGAlongTheDeviceAxes) {
    // raw (100, -200, 981) × 0.01 = (1, -2, 9.81) m/s² in sensor axes; the platform's sign and
    // g: (-1, 2, -9.81) / 9.80665; the mount matrix rows (0 1 0; -1 0 0; 0 0 1) give
    // (sensor y, -sensor x, sensor z).
    expectNear(source->readAcceleration(), acceleration, "acceleration");
}

TEST_F(IioMotionSourceTest, TheFieldIsInMicroteslaWithItsOffset) {
    // ((300 + 10), -100, -440) × 0.001 gauss × 100 µT per gauss.
    expectNear(source->readField(), field, "field");
}

TEST_F(IioMotionSourceTest, StreamsDeliverWhatTheSensorsRead) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<AccelerometerSample> accelerations;
    std::vector<HeadingSample> headings;
    source->startAccelerometerUpdates(0.005, [&](const AccelerometerSample &sample) {
        std::lock_guard lock(mutex);
        accelerations.push_back(sample);
        arrived.notify_all();
    });
    source->startHeadingUpdates(0.005, [&](const HeadingSample &sample) {
        std::lock_guard lock(mutex);
        headings.push_back(sample);
        arrived.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        const bool arrivedInTime = arrived.wait_for(lock, std::chrono::seconds(10), [&] {
            return accelerations.size() >= 3 && headings.size() >= 3;
        });
        lock.unlock();
        if (!arrivedInTime) {
            source.reset();
            FAIL() << "the samples did not come";
        }
    }
    const std::optional<Vector3> readAcceleration = source->readAcceleration();
    const std::optional<Vector3> readField = source->readField();
    // A stop does not wait for a handler under way: the source goes (joining its thread) before
    // what the handlers use.
    source.reset();
    EXPECT_EQ(accelerations[2].acceleration, readAcceleration);
    EXPECT_GT(accelerations[2].timestamp, accelerations[1].timestamp);
    EXPECT_EQ(headings[0].field, readField);
    // atan2(31, -10): the horizontal field points 107.9° from the device's y axis.
    EXPECT_NEAR(headings[0].magneticHeading, 107.87869659584135, 1e-9);
    EXPECT_LT(headings[0].trueHeading, 0);
}

// A sensor whose calibration or first reading cannot be used is left out, said once with its
// reason, rather than read with a scale of 1 or an offset of 0 in place of what its files hold;
// the other sensor goes on as before.
TEST(IioMotionSourceOpenTest, ASensorThatCannotBeReadIsLeftOutWithItsReason) {
    const struct {
        const char *file;
        std::string text;
        std::string notice;
    } cases[] = {
        {"accelerometer/iio:device0/in_accel_scale", "abc\n",
         accelerometer + " is not used: its scale \"abc\" is not a number"},
        // Below the smallest normal double: once read as 1, a hundred g.
        {"accelerometer/iio:device0/in_accel_scale", "1e-320\n",
         accelerometer + " is not used: its scale \"1e-320\" is out of range"},
        {"accelerometer/iio:device0/in_accel_scale", "0\n",
         accelerometer + " is not used: its scale \"0\" is out of range"},
        {"accelerometer/iio:device0/in_accel_scale", "inf\n",
         accelerometer + " is not used: its scale \"inf\" is out of range"},
        // A number in another locale's form is no number of the kernel's.
        {"accelerometer/iio:device0/in_accel_scale", "0,01\n",
         accelerometer + " is not used: its scale \"0,01\" is not a number"},
        {"accelerometer/iio:device0/in_accel_scale", "\n",
         accelerometer + " is not used: its scale \"\" is not a number"},
        {"magnetometer/iio:device1/in_magn_x_offset", "ten\n",
         magnetometer + " is not used: its offset \"ten\" is not a number"},
        {"magnetometer/iio:device1/in_magn_x_offset", "nan\n",
         magnetometer + " is not used: its offset \"nan\" is out of range"},
        {"accelerometer/iio:device0/in_accel_y_raw", "abc\n",
         accelerometer + " is not used: its y value \"abc\" is not a number"},
        // A text longer than any number could only be read cut, as another number.
        {"accelerometer/iio:device0/in_accel_y_raw", std::string(200, '1') + "\n",
         accelerometer + " is not used: its y value cannot be read: File too large"},
        {"accelerometer/iio:device0/in_accel_x_raw", "nan\n",
         accelerometer +
             " is not used: it gives readings no sensor can have (x \"nan\", y \"-200\", z "
             "\"981\")"},
        {"accelerometer/iio:device0/in_accel_z_raw", "-inf\n",
         accelerometer +
             " is not used: it gives readings no sensor can have (x \"100\", y \"-200\", z "
             "\"-inf\")"},
        {"magnetometer/iio:device1/in_magn_y_raw", "1e308\n",
         magnetometer +
             " is not used: it gives readings no sensor can have (x \"300\", y \"1e308\", z "
             "\"-440\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " \"" + c.text + "\"");
        const TestbedAttribute attribute(c.file);
        attribute.write(c.text);
        Notices notices;
        auto opened = IioMotionSource::open(notices.handler());
        ASSERT_TRUE(opened) << opened.error();
        const std::shared_ptr<IioMotionSource> &source = opened.value();
        EXPECT_EQ(notices.said(), std::vector<std::string>{c.notice});
        const bool accelerometerLeftOut = std::string(c.file).starts_with("accelerometer");
        EXPECT_EQ(source->isAccelerometerAvailable(), !accelerometerLeftOut);
        EXPECT_EQ(source->isHeadingAvailable(), accelerometerLeftOut);
        if (accelerometerLeftOut) {
            expectNear(source->readField(), field, "the other sensor");
        } else {
            expectNear(source->readAcceleration(), acceleration, "the other sensor");
        }
    }
}

// A second accelerometer (a laptop has one in its lid and one in its base) is read in place of a
// first that cannot be.
TEST(IioMotionSourceOpenTest, AnotherDeviceWithTheSameAxesIsTakenInPlaceOfOneThatCannotBeRead) {
    const TestbedAttribute scale("accelerometer/iio:device0/in_accel_scale");
    scale.write("abc\n");
    const TestbedDevice second("lid", "iio:device2",
                               {{"name", "accel_3d"},
                                {"in_accel_x_raw", "0"},
                                {"in_accel_y_raw", "0"},
                                {"in_accel_z_raw", "-19.6133"},
                                {"in_accel_scale", "0.5"}});
    Notices notices;
    const auto opened = IioMotionSource::open(notices.handler());
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(notices.said(), std::vector<std::string>{accelerometer + " is not used: its scale "
                                                                       "\"abc\" is not a number"});
    // -19.6133 × 0.5 m/s² upwards is 1 g downwards.
    expectNear(opened.value()->readAcceleration(), Vector3{0, 0, 1}, "the second accelerometer");
}

// With no sensor that can be read there is no source, and each sensor says why.
TEST(IioMotionSourceOpenTest, NoSensorThatCanBeReadIsNoSource) {
    const TestbedAttribute scale("accelerometer/iio:device0/in_accel_scale");
    scale.write("abc\n");
    const TestbedAttribute raw("magnetometer/iio:device1/in_magn_z_raw");
    raw.write("inf\n");
    Notices notices;
    const auto opened = IioMotionSource::open(notices.handler());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "no IIO accelerometer, magnetometer or gyroscope that can be read");
    EXPECT_EQ(notices.said(),
              (std::vector<std::string>{
                  accelerometer + " is not used: its scale \"abc\" is not a number",
                  magnetometer + " is not used: it gives readings no sensor can have (x \"300\", "
                                 "y \"-100\", z \"inf\")"}));
}

// A value that stops being readable while the source runs (its file gone, text in it) gives no
// reading, never a 0 in its place: said at the first read that fails, not at the next ones,
// and again after the values have read once more.
TEST_F(IioMotionSourceTest, AValueThatCannotBeReadGivesNoReadingSaidOnceUntilItReadsAgain) {
    const TestbedAttribute raw("accelerometer/iio:device0/in_accel_x_raw");
    const std::string stop = accelerometer + " gives no readings until its values read again: ";
    const struct {
        const char *what;
        std::function<void()> spoil;
        std::string notice;
    } cases[] = {
        {"file gone", [&] { raw.remove(); },
         stop + "its x value cannot be read: No such file or directory"},
        {"text", [&] { raw.write("abc\n"); }, stop + "its x value \"abc\" is not a number"},
        {"empty", [&] { raw.write(""); }, stop + "its x value cannot be read: Input/output error"},
    };
    std::vector<std::string> expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int spell = 0; spell < 2; ++spell) {
            c.spoil();
            for (int read = 0; read < 3; ++read) {
                EXPECT_EQ(source->readAcceleration(), std::nullopt);
            }
            expected.push_back(c.notice);
            EXPECT_EQ(notices.said(), expected);
            raw.restore();
            expectNear(source->readAcceleration(), acceleration, "read again");
        }
    }
}

// Readings no sensor can have are dropped, said once for the source's life, whichever value
// makes them impossible.
TEST_F(IioMotionSourceTest, ImpossibleReadingsAreDroppedSaidOnce) {
    const TestbedAttribute raw("magnetometer/iio:device1/in_magn_y_raw");
    for (const char *impossible : {"nan\n", "inf\n", "-1e308\n", "1e12\n"}) {
        SCOPED_TRACE(impossible);
        raw.write(impossible);
        EXPECT_EQ(source->readField(), std::nullopt);
        raw.restore();
        expectNear(source->readField(), field, "possible again");
    }
    // 1e12 × 0.001 gauss × 100 = 1e11 µT, beyond any sensor.
    EXPECT_EQ(notices.said(),
              std::vector<std::string>{magnetometer +
                                       " gives readings no sensor can have (x \"300\", y \"nan\", "
                                       "z \"-440\"); they are dropped"});
}

// The stream of a sensor whose value cannot be read hands over nothing meanwhile, and goes on
// with what the sensor reads once it reads again.
TEST_F(IioMotionSourceTest, AStreamHandsOverNothingWhileItsValuesCannotBeRead) {
    const TestbedAttribute raw("magnetometer/iio:device1/in_magn_z_raw");
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<HeadingSample> headings;
    source->startHeadingUpdates(0.002, [&](const HeadingSample &sample) {
        std::lock_guard lock(mutex);
        headings.push_back(sample);
        arrived.notify_all();
    });
    const auto waitForMore = [&](std::size_t more) {
        std::unique_lock lock(mutex);
        const std::size_t target = headings.size() + more;
        return arrived.wait_for(lock, std::chrono::seconds(10),
                                [&] { return headings.size() >= target; });
    };
    const bool before = waitForMore(3);
    raw.remove();
    const bool said = notices.waitForCount(1);
    raw.restore();
    const bool after = waitForMore(3);
    source.reset(); // joins the thread that runs the handler
    ASSERT_TRUE(before && said && after) << before << said << after;
    for (const HeadingSample &heading : headings) {
        expectNear(heading.field, field, "every heading");
    }
}

} // namespace
