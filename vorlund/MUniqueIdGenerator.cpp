// The process-wide source of random identifiers.
#include "vorlund/MUniqueIdGenerator.h"

#include <cstdint>
#include <mutex>
#include <random>

namespace vorlund {

MUniqueId MUniqueIdGenerator::next() {
    // Seeded from the system's entropy source rather than the process clock, so that runs do not
    // repeat each other's ids; one engine for all threads, behind a lock.
    static std::mutex mutex;
    static std::mt19937_64 engine([] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }());
    uint64_t bits;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bits = engine();
    }
    // Top bit set and bit 56 cleared: never 0 and never -1.
    bits = (bits & 0x7EFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    return static_cast<MUniqueId>(bits);
}

} // namespace vorlund
