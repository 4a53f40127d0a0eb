// Random ids: never 0 or -1, always sixteen hexadecimal digits, distinct across threads.
#include "vorlund/MUniqueIdGenerator.h"

#include "vorlund/MUniqueIdText.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace vorlund;

TEST(MUniqueIdGeneratorTest, IdsHaveTheirFixedBits) {
    for (int index = 0; index < 10000; ++index) {
        const auto id = static_cast<uint64_t>(MUniqueIdGenerator::next());
        // The top bit is always set, so no id is 0.
        ASSERT_NE(id >> 63, 0u) << std::hex << id;
        // Bit 56 is always clear, so no id is all ones, which is -1.
        ASSERT_EQ(id >> 56 & 1, 0u) << std::hex << id;
        // With the top bit set, the text has no leading zero to drop and so always has all sixteen
        // digits.
        ASSERT_EQ(MUniqueIdText::write(static_cast<MUniqueId>(id)).size(), 16u);
    }
}

TEST(MUniqueIdGeneratorTest, ThreadsDrawDistinctIds) {
    constexpr int threads = 4;
    constexpr int perThread = 5000;
    std::vector<std::vector<MUniqueId>> drawn(threads);
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back([&drawn, thread] {
            for (int index = 0; index < perThread; ++index) {
                // Each thread appends only to its own vector, so the vectors need no lock.
                drawn[thread].push_back(MUniqueIdGenerator::next());
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    std::set<MUniqueId> distinct;
    for (const auto &ids : drawn) {
        distinct.insert(ids.begin(), ids.end());
    }
    // Any repeat, within one thread or across threads, would leave the set smaller than the 20000
    // ids drawn.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threads * perThread));
}
