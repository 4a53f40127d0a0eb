// The framework's one clock for everything that moves with time: animation frames, fades, hints,
// stopwatches, view animations. Nothing animated reads the wall clock itself, so a test that
// sets and steps this clock gets the same frames every run.
//
// "now" is seconds since 1970. Left alone it follows the system: the wall clock read once, then
// advanced by the monotonic clock, so that a change of the system time never makes an animation
// jump or run backwards. A test freezes it at a time of its choice and steps it.
#pragma once

#include "vorlund/MDateTime.h"

#include <cstdint>

namespace vorlund {

class MClock {
public:
    // Seconds since 1970, to the microsecond. Safe from any thread.
    static double now();
    // The same instant as a time stamp (seconds and microseconds).
    static MDateTime nowDateTime();

    // Freezes the clock at a time (seconds since 1970, kept to the microsecond).
    static void set(double seconds);
    // Moves a frozen clock on by a number of seconds (negative moves it back); freezes a running
    // clock at its current time first.
    static void step(double seconds);
    // Lets the clock follow the system again.
    static void followSystem();
    static bool isFrozen();

private:
    static int64_t systemMicroseconds();
};

} // namespace vorlund
