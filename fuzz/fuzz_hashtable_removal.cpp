// Hash-table removal against the full rebuild: every input is a sequence of inserts and removals,
// and after each removal the slot array must equal the one a full rebuild gives.
#include "tests/support/HashTableRemovalCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string difference = vorlund::tablecheck::checkRemovals(data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
