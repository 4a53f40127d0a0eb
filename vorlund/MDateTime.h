// The time stamp payload of DateTime values: whole seconds since 1970-01-01 00:00:00 UTC and
// microseconds. The microsecond field is meant to stay below 1,000,000 but is not forced to:
// texts carry it unchanged, so a value read from text keeps whatever was written.
#pragma once

#include <cstdint>

namespace vorlund {

struct MDateTime {
    int32_t seconds = 0;
    int32_t usec = 0;

    // The time stamp moved on by a non-negative number of seconds: whole seconds add to
    // `seconds`, the fraction (truncated to microseconds) to `usec`, with at most one carry.
    static MDateTime addSeconds(const MDateTime &time, double seconds);

    friend bool operator==(const MDateTime &, const MDateTime &) = default;
};

} // namespace vorlund
