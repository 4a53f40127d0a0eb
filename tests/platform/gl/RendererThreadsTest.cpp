// Whether the software renderer is kept to the drawing thread: under any limit of the address
// space or the data size, or when the user's limit on threads leaves too little room for the
// renderer's and the program's own; never without such a limit, and never over the user's own
// setting. What the limits do to a program that draws is run in tests/app/ProgramMemoryTest.cpp
// and tests/app/ProgramThreadLimitTest.cpp.
#include "platform/gl/RendererThreads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RendererThreadsTest, OnlyALimitWithoutTheUsersOwnSettingKeepsTheRendererToOneThread) {
    constexpr rlim_t none = RLIM_INFINITY;
    constexpr rlim_t limit = 600'000'000;
    // On 8 processors: two screens of 8 rasterising, 8 compute and 1 cache thread each.
    constexpr long wanted = 34 + platform::programThreadReserve;
    const struct {
        const char *what;
        const char *userSetting;
        platform::RendererLimits limits;
        std::optional<std::string> expected;
    } cases[] = {
        {"no limit", nullptr, {none, none, std::nullopt, 8}, std::nullopt},
        {"the address space limited", nullptr, {limit, none, std::nullopt, 8}, "0"},
        {"the data size limited", nullptr, {none, limit, std::nullopt, 8}, "0"},
        {"both limited", nullptr, {limit, limit, std::nullopt, 8}, "0"},
        // A system's usual limit on a user's threads leaves thousands free.
        {"room for thousands of threads", nullptr, {none, none, 90'000, 8}, std::nullopt},
        {"room for the renderer and the reserve", nullptr, {none, none, wanted, 8}, std::nullopt},
        {"room for one thread less", nullptr, {none, none, wanted - 1, 8}, "0"},
        {"no room at all", nullptr, {none, none, 0, 8}, "0"},
        // The user runs more than the limit allows (it was lowered after they started).
        {"less than no room", nullptr, {none, none, -5, 8}, "0"},
        // The renderer starts threads by the processors the process may run on.
        {"room enough on 2 processors",
         nullptr,
         {none, none, 10 + platform::programThreadReserve, 2},
         std::nullopt},
        {"the same room on 3 processors",
         nullptr,
         {none, none, 10 + platform::programThreadReserve, 3},
         "0"},
        // The user's choice stands, also one that asks for threads under a limit.
        {"the user's threads under a limit", "4", {limit, none, std::nullopt, 8}, std::nullopt},
        {"the user's threads with no room", "4", {none, none, 0, 8}, std::nullopt},
        {"the user's setting, no limit", "2", {none, none, std::nullopt, 8}, std::nullopt},
        {"the user's empty setting under a limit",
         "",
         {limit, none, std::nullopt, 8},
         std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const std::optional<const char *> threads =
            platform::rendererThreadsUnderLimits(testCase.userSetting, testCase.limits);
        ASSERT_EQ(threads.has_value(), testCase.expected.has_value());
        if (threads) {
            EXPECT_EQ(std::string(*threads), *testCase.expected);
        }
    }
}

} // namespace
