// Time stamp arithmetic.
#include "vorlund/MDateTime.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorlund {

namespace {

int32_t saturated(int64_t value) {
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < lowest ? lowest : value > highest ? highest : value);
}

} // namespace

MDateTime MDateTime::addSeconds(const MDateTime &time, double seconds) {
    // Beyond the 32-bit seconds field the sum has no meaning; saturate rather than wrap, and
    // leave the time alone for a count that is no number at all.
    if (!std::isfinite(seconds)) {
        return time;
    }
    const double whole = std::floor(seconds);
    if (whole > static_cast<double>(std::numeric_limits<int64_t>::max() / 2) ||
        whole < static_cast<double>(std::numeric_limits<int64_t>::min() / 2)) {
        return {seconds > 0 ? std::numeric_limits<int32_t>::max()
                            : std::numeric_limits<int32_t>::min(),
                time.usec};
    }
    // Flooring (not truncating) keeps the fraction in [0, 1), so one carry is enough also for
    // negative counts.
    int64_t newSeconds = static_cast<int64_t>(time.seconds) + static_cast<int64_t>(whole);
    int64_t newUsec =
        static_cast<int64_t>(time.usec) + static_cast<int64_t>((seconds - whole) * 1000000.0);
    if (newUsec >= 1000000) {
        newSeconds += 1;
        newUsec -= 1000000;
    }
    return {saturated(newSeconds), saturated(newUsec)};
}

} // namespace vorlund
