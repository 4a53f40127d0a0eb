// An IIO sensor's files read through libiio, trusting none of them.
#include "platform/motion/IioSensor.h"

#include <iio.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform::motion {
namespace {

// A number an attribute holds, with the text it was read from.
struct AttributeNumber {
    double value = 0;
    std::string text;
};

// What an attribute of the channel holds as a number, or why it holds none: "cannot be read:
// <cause>" or "\"abc\" is not a number". The text is read as the kernel writes it, whatever the
// locale says a number looks like.
Outcome<AttributeNumber> readNumber(const iio_channel *channel, const char *attribute) {
    // Far longer than any number a sensor writes. libiio refuses a longer text ("File too
    // large"); a text that fills the buffer is not taken either, as it could be one cut short.
    char text[128] = {};
    const ssize_t read = iio_channel_attr_read(channel, attribute, text, sizeof text);
    if (read < 0) {
        return Failure{std::string("cannot be read: ") + std::strerror(int(-read))};
    }
    std::string_view number(text, std::strlen(text));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!number.empty() && blank(number.front())) {
        number.remove_prefix(1);
    }
    while (!number.empty() && blank(number.back())) {
        number.remove_suffix(1);
    }
    AttributeNumber parsed{0, std::string(number)};
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), parsed.value);
    if (std::size_t(read) >= sizeof text || error != std::errc() ||
        end != number.data() + number.size()) {
        return Failure{"\"" + parsed.text + "\" is not a number"};
    }
    return parsed;
}

// "x1, y1, z1; x2, y2, z2; x3, y3, z3": false unless all nine numbers are there.
bool parseMountMatrix(const char *text, std::array<std::array<double, 3>, 3> &matrix) {
    std::array<std::array<double, 3>, 3> parsed{};
    const int read =
        std::sscanf(text, "%lf , %lf , %lf ; %lf , %lf , %lf ; %lf , %lf , %lf", &parsed[0][0],
                    &parsed[0][1], &parsed[0][2], &parsed[1][0], &parsed[1][1], &parsed[1][2],
                    &parsed[2][0], &parsed[2][1], &parsed[2][2]);
    if (read != 9) {
        return false;
    }
    matrix = parsed;
    return true;
}

std::string describe(const iio_device *device, const IioSensor::Kind &kind) {
    std::string description = std::string("the IIO ") + kind.name + " " + iio_device_get_id(device);
    if (const char *name = iio_device_get_name(device)) {
        description += std::string(" (") + name + ")";
    }
    return description;
}

constexpr const char *axisNames[3] = {"x", "y", "z"};

// A calibration attribute of the channel ("scale") that `usable` accepts, `absent` when the
// channel has none (its values are in the IIO unit as they are), or why it cannot be used ("its
// scale \"abc\" is not a number").
Outcome<double> calibrationNumber(const iio_channel *channel, const char *attribute, double absent,
                                  bool (*usable)(double)) {
    if (!iio_channel_find_attr(channel, attribute)) {
        return absent;
    }
    const std::string its = std::string("its ") + attribute + " ";
    const Outcome<AttributeNumber> number = readNumber(channel, attribute);
    if (!number) {
        return Failure{its + number.error()};
    }
    if (!usable(number.value().value)) {
        return Failure{its + "\"" + number.value().text + "\" is out of range"};
    }
    return number.value().value;
}

} // namespace

IioSensor::IioSensor(const Kind &kind, std::string description, SourceNotices notices)
    : _kind(kind), _description(std::move(description)), _notices(std::move(notices)) {}

std::unique_ptr<IioSensor> IioSensor::find(iio_context *context, const Kind &kind,
                                           SourceNotices notices) {
    const unsigned count = iio_context_get_devices_count(context);
    for (unsigned index = 0; index < count; ++index) {
        iio_device *device = iio_context_get_device(context, index);
        std::array<iio_channel *, 3> channels{};
        bool complete = true;
        for (int axis = 0; axis < 3 && complete; ++axis) {
            const std::string id = std::string(kind.channelType) + "_" + axisNames[axis];
            channels[axis] = iio_device_find_channel(device, id.c_str(), false);
            complete = channels[axis] && iio_channel_find_attr(channels[axis], "raw");
        }
        if (!complete) {
            continue;
        }
        std::unique_ptr<IioSensor> sensor(new IioSensor(kind, describe(device, kind), notices));
        sensor->_channels = channels;
        std::string unusable = sensor->readCalibration();
        if (unusable.empty()) {
            const Attempt first = sensor->attempt();
            if (first.value) {
                return sensor;
            }
            unusable = (first.readable ? "it gives " : "") + first.why;
        }
        if (notices) {
            notices(sensor->_description + " is not used: " + unusable);
        }
    }
    return nullptr;
}

std::string IioSensor::readCalibration() {
    for (int axis = 0; axis < 3; ++axis) {
        // Zero would show every value as 0; a number too small for full precision loses what the
        // values hold.
        const Outcome<double> scale = calibrationNumber(
            _channels[axis], "scale", 1, [](double value) { return std::isnormal(value); });
        if (!scale) {
            return scale.error();
        }
        const Outcome<double> offset = calibrationNumber(
            _channels[axis], "offset", 0, [](double value) { return std::isfinite(value); });
        if (!offset) {
            return offset.error();
        }
        _scale[axis] = scale.value();
        _offset[axis] = offset.value();
    }
    char text[128] = {};
    if (iio_channel_find_attr(_channels[0], "mount_matrix") &&
        iio_channel_attr_read(_channels[0], "mount_matrix", text, sizeof text) > 0 &&
        !parseMountMatrix(text, _mount) && _notices) {
        _notices(_description + ": its mount matrix \"" + text + "\" is not understood, not used");
    }
    return {};
}

IioSensor::Attempt IioSensor::attempt() const {
    std::array<double, 3> sensor{};
    std::array<std::string, 3> texts;
    for (int axis = 0; axis < 3; ++axis) {
        const Outcome<AttributeNumber> raw = readNumber(_channels[axis], "raw");
        if (!raw) {
            return {std::nullopt, false,
                    std::string("its ") + axisNames[axis] + " value " + raw.error()};
        }
        texts[axis] = raw.value().text;
        sensor[axis] = (raw.value().value + _offset[axis]) * _scale[axis] * _kind.factor;
    }
    std::array<double, 3> device{};
    for (int row = 0; row < 3; ++row) {
        device[row] =
            _mount[row][0] * sensor[0] + _mount[row][1] * sensor[1] + _mount[row][2] * sensor[2];
    }
    for (const double value : device) {
        // Also false for a value that is not a number.
        if (!(std::fabs(value) <= largestAxisValue)) {
            return {std::nullopt, true,
                    "readings no sensor can have (x \"" + texts[0] + "\", y \"" + texts[1] +
                        "\", z \"" + texts[2] + "\")"};
        }
    }
    return {Vector3{device[0], device[1], device[2]}, true, {}};
}

std::optional<Vector3> IioSensor::read() const {
    const Attempt reading = attempt();
    if (!reading.readable) {
        if (!_unreadable.exchange(true) && _notices) {
            _notices(_description +
                     " gives no readings until its values read again: " + reading.why);
        }
        return std::nullopt;
    }
    _unreadable = false;
    if (!reading.value && !_impossibleSaid.exchange(true) && _notices) {
        _notices(_description + " gives " + reading.why + "; they are dropped");
    }
    return reading.value;
}

} // namespace platform::motion
