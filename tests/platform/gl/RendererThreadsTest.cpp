// Whether the software renderer is kept to the drawing thread: under any limit of the address
// space or the data size, never without one, and never over the user's own setting. What the
// limit does to a program that draws is run in tests/app/ProgramMemoryTest.cpp.
#include "platform/gl/RendererThreads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RendererThreadsTest, OnlyALimitWithoutTheUsersOwnSettingKeepsTheRendererToOneThread) {
    constexpr rlim_t none = RLIM_INFINITY;
    constexpr rlim_t limit = 600'000'000;
    const struct {
        const char *what;
        const char *userSetting;
        rlim_t addressSpace;
        rlim_t dataSize;
        std::optional<std::string> expected;
    } cases[] = {
        {"no limit", nullptr, none, none, std::nullopt},
        {"the address space limited", nullptr, limit, none, "0"},
        {"the data size limited", nullptr, none, limit, "0"},
        {"both limited", nullptr, limit, limit, "0"},
        // The user's choice stands, also one that asks for threads under a limit.
        {"the user's threads under a limit", "4", limit, none, std::nullopt},
        {"the user's setting, no limit", "2", none, none, std::nullopt},
        {"the user's empty setting under a limit", "", limit, none, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const std::optional<const char *> threads = platform::rendererThreadsUnderLimits(
            testCase.userSetting, testCase.addressSpace, testCase.dataSize);
        ASSERT_EQ(threads.has_value(), testCase.expected.has_value());
        if (threads) {
            EXPECT_EQ(std::string(*threads), *testCase.expected);
        }
    }
}

} // namespace
