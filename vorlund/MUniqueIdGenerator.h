// Random 64-bit identifiers for new objects and transactions. Every id has its top bit set and
// bit 56 cleared, so it is never 0 or -1 and its text always has 16 digits.
#pragma once

#include "vorlund/MUniqueId.h"

namespace vorlund {

class MUniqueIdGenerator {
public:
    // A new random id; safe to call from any thread.
    static MUniqueId next();
};

} // namespace vorlund
