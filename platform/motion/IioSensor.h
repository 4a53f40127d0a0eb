// One sensor among the kernel's IIO devices (an accelerometer, a magnetometer, a gyroscope): its
// three axis channels, read through libiio and turned into the platform's units and axes:
//
//   value  =  mount matrix × (raw + offset) × scale × factor
//
// where the kind of sensor gives the factor from its IIO unit to the platform's, and the mount
// matrix ("x1, y1, z1; x2, y2, z2; x3, y3, z3") turns the sensor's axes into the device's.
//
// What a sensor's files hold is not trusted. Only a sensor that can be read is used: its scale
// and offset numbers (a scale neither zero nor too small to compute with: one taken as 1 would
// show a hundred g), and a first reading whose values are possible; one that is not is said
// through the notices with its reason, and the next device with the same axes is tried. While
// it runs, a value that cannot be read (a file gone, text in it) gives no reading rather than
// a 0, said once until the values read again; a reading no sensor can have (not a number,
// infinite, an axis beyond largestAxisValue) is dropped, said once.
#pragma once

#include "platform/Outcome.h"
#include "platform/log/SourceNotices.h"
#include "platform/motion/MotionSource.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

struct iio_context;
struct iio_channel;

namespace platform::motion {

class IioSensor {
public:
    struct Kind {
        const char *channelType; // "accel": the channels "accel_x", "accel_y", "accel_z"
        const char *name;        // "accelerometer", as the notices call it
        double factor;           // the IIO unit in the platform's
    };

    // The first device of the context with the three axes of the kind that can be read, or
    // nullptr. Notices say why a device with those axes is not used.
    static std::unique_ptr<IioSensor> find(iio_context *context, const Kind &kind,
                                           SourceNotices notices);
    IioSensor(const IioSensor &) = delete;
    IioSensor &operator=(const IioSensor &) = delete;

    // The current value in platform units and device axes, or nothing when it cannot be read
    // or no sensor can have it (said as above). Safe from any thread.
    std::optional<Vector3> read() const;

private:
    // A reading, or why there is none.
    struct Attempt {
        std::optional<Vector3> value;
        bool readable = true; // false: a value could not be read; else impossible when empty
        std::string why;
    };

    IioSensor(const Kind &kind, std::string description, SourceNotices notices);
    // Reads the scale, offset and mount matrix: empty when they can be used, else why not.
    std::string readCalibration();
    Attempt attempt() const;

    Kind _kind;
    // "the IIO accelerometer iio:device0 (accel_3d)"
    std::string _description;
    SourceNotices _notices;
    std::array<iio_channel *, 3> _channels{};
    std::array<double, 3> _scale{1, 1, 1};
    std::array<double, 3> _offset{};
    // Rows of the mount matrix; the identity unless the sensor names one.
    std::array<std::array<double, 3>, 3> _mount{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Whether the last reading could not be read, which was said.
    mutable std::atomic<bool> _unreadable = false;
    mutable std::atomic<bool> _impossibleSaid = false;
};

} // namespace platform::motion
