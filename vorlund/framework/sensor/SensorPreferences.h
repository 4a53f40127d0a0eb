// The preferences the sensor framework reads: which source feeds the accelerometer, how the
// magnetic field is smoothed, and how readings are turned to the screen. The shell writes them;
// the sensor device reads them for its processing and restarts.
#pragma once

#include "vorlund/MUniqueId.h"

namespace vorlund::sensor::SensorPreferences {

// Integer, default 0; 2 takes the acceleration from device-motion gravity where there is one.
inline constexpr MUniqueId accelerometerSource = static_cast<MUniqueId>(0x98efa5025cf8edc6ull);
// Boolean, default false; true smooths the magnetic field with the adaptive table.
inline constexpr MUniqueId magnetometerSmoothing = static_cast<MUniqueId>(0xea326f1bff8eb5d2ull);
// Integer, default 0: portrait 0, landscape left 1, landscape right 2, upside down 3.
inline constexpr MUniqueId interfaceOrientation = static_cast<MUniqueId>(0xc2f9e29487364fccull);
// Boolean, default false; true turns (x, y) into (y, -x) after the orientation.
inline constexpr MUniqueId axisSwap = static_cast<MUniqueId>(0xcaaf8a076ac7e62aull);

// The source value that selects device-motion gravity.
inline constexpr int32_t gravitySource = 2;

} // namespace vorlund::sensor::SensorPreferences
