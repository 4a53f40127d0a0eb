// The preferences of the instruments: the mode each instrument was left in, the sub-modes the
// two share, and which way the red needle points.
#pragma once

#include "vorlund/MUniqueId.h"

struct InstrumentPreferences {
    // Integer, default 0: the mode of the magnetometer instrument.
    static constexpr vorlund::MUniqueId magnetometerMode =
        static_cast<vorlund::MUniqueId>(0xe46f955dd5fa2b29ull);
    // Integer, default 2: the mode of the acceleration instrument.
    static constexpr vorlund::MUniqueId accelerationMode =
        static_cast<vorlund::MUniqueId>(0xf2096574ff92ee44ull);
    // Integers, default the instrument's mode: the sub-modes, shared by both instruments.
    static constexpr vorlund::MUniqueId accelerationSubMode =
        static_cast<vorlund::MUniqueId>(0xc0ecbdd54eedb466ull);
    static constexpr vorlund::MUniqueId magneticSubMode =
        static_cast<vorlund::MUniqueId>(0xd8c45dbabc7735f1ull);
    // Boolean, default true: the red needle points against the acceleration (up, away from
    // gravity) in the absolute modes. Nothing in the program writes it.
    static constexpr vorlund::MUniqueId accelerationSign =
        static_cast<vorlund::MUniqueId>(0xf4ee18a645e5a883ull);
};
