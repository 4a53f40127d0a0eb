/*
 * Tests the system version: its name and version come from uname unless set, each part on its own,
 * and its number is the set version's leading number, or infinity with none set.
 */
#include "platform/device/SystemVersion.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include <sys/utsname.h>

namespace {

TEST(SystemVersionTest, TheKernelsNameAndReleaseUnlessTheyAreSet) {
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    EXPECT_EQ(platform::systemVersion().name, machine.sysname);
    EXPECT_EQ(platform::systemVersion().version, machine.release);

    platform::setSystemVersion("iPhone OS", "7.1");
    EXPECT_EQ(platform::systemVersion().name, "iPhone OS");
    EXPECT_EQ(platform::systemVersion().version, "7.1");

    // A missing part falls back alone: the name returns to the kernel's while the set version
    // holds.
    platform::setSystemVersion(std::nullopt, "9");
    EXPECT_EQ(platform::systemVersion().name, machine.sysname);
    EXPECT_EQ(platform::systemVersion().version, "9");

    // Clearing both returns the version to the kernel's release too.
    platform::setSystemVersion(std::nullopt, std::nullopt);
    EXPECT_EQ(platform::systemVersion().version, machine.release);
}

// Branches compare the leading number of the set version; with none set the program takes the
// newest branch, whatever the kernel's release says.
TEST(SystemVersionTest, TheNumberIsTheSetVersionsLeadingNumberElseAboveEveryVersion) {
    const struct {
        std::optional<std::string> version;
        // Compared exactly: "8.1.2" yields 8.1, and "beta", with no leading number, yields 0.
        double number;
    } cases[] = {
        {"8.1.2", 8.1},
        {"7", 7},
        {"10.3", 10.3},
        {"beta", 0},
        {std::nullopt, std::numeric_limits<double>::infinity()},
    };
    for (const auto &testCase : cases) {
        platform::setSystemVersion(std::nullopt, testCase.version);
        EXPECT_EQ(platform::systemVersionNumber(), testCase.number)
            << testCase.version.value_or("(none)");
    }
    // Clears the setting so later tests see the kernel's values.
    platform::setSystemVersion(std::nullopt, std::nullopt);
}

} // namespace
