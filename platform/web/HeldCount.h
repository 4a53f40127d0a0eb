// Counts of what a page asks of litehtml may pass any limit by far (a style sheet of a megabyte
// can ask for more than 2^64 bytes of declarations): they are held at a quadrillion, past every
// limit, instead of wrapping round to a small number.
#pragma once

#include <cstdint>

namespace platform::web {

inline constexpr std::uint64_t mostCounted = 1'000'000'000'000'000;

inline std::uint64_t heldTimes(std::uint64_t a, std::uint64_t b) {
    return a == 0 || b == 0 ? 0 : a > mostCounted / b ? mostCounted : a * b;
}

inline std::uint64_t heldPlus(std::uint64_t a, std::uint64_t b) {
    return a >= mostCounted || b >= mostCounted || a + b > mostCounted ? mostCounted : a + b;
}

} // namespace platform::web
