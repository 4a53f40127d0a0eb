// The framework clock: a frozen time for tests, else the wall clock carried on by the monotonic
// clock.
#include "vorlund/framework/MClock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace vorlund {

namespace {

// Microseconds since 1970 while frozen. One atomic word for the time and one for the switch:
// readers on sensor threads see either the old or the new state of each, never a torn value.
std::atomic<int64_t> frozenMicroseconds{0};
std::atomic<bool> frozen{false};

int64_t toMicroseconds(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}

} // namespace

int64_t MClock::systemMicroseconds() {
    using namespace std::chrono;
    // The wall clock is read once; from then on only the monotonic clock moves the time on.
    static const int64_t wallAtStart =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    static const steady_clock::time_point steadyAtStart = steady_clock::now();
    return wallAtStart + duration_cast<microseconds>(steady_clock::now() - steadyAtStart).count();
}

double MClock::now() {
    const int64_t microseconds =
        frozen.load(std::memory_order_acquire) ? frozenMicroseconds.load() : systemMicroseconds();
    return static_cast<double>(microseconds) * 1e-6;
}

MDateTime MClock::nowDateTime() {
    const int64_t microseconds =
        frozen.load(std::memory_order_acquire) ? frozenMicroseconds.load() : systemMicroseconds();
    // Floor division keeps the microsecond field in [0, 1000000) also before 1970.
    int64_t seconds = microseconds / 1000000;
    int64_t fraction = microseconds % 1000000;
    if (fraction < 0) {
        fraction += 1000000;
        seconds -= 1;
    }
    return {static_cast<int32_t>(seconds), static_cast<int32_t>(fraction)};
}

void MClock::set(double seconds) {
    frozenMicroseconds.store(toMicroseconds(seconds));
    frozen.store(true, std::memory_order_release);
}

void MClock::step(double seconds) {
    if (!frozen.load(std::memory_order_acquire)) {
        frozenMicroseconds.store(systemMicroseconds());
        frozen.store(true, std::memory_order_release);
    }
    frozenMicroseconds.fetch_add(toMicroseconds(seconds));
}

void MClock::followSystem() {
    frozen.store(false, std::memory_order_release);
}

bool MClock::isFrozen() {
    return frozen.load(std::memory_order_acquire);
}

} // namespace vorlund
