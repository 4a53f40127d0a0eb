#include "platform/device/SystemVersion.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

TEST(SystemVersionTest, TheKernelsNameAndReleaseUnlessAnOptionSetsThem) {
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    EXPECT_EQ(platform::systemVersion().name, machine.sysname);
    EXPECT_EQ(platform::systemVersion().version, machine.release);

    const char *arguments[] = {"instrument", "--system-name", "iPhone OS", "--system-version=7.1"};
    platform::setSystemVersionFromArguments(4, arguments);
    EXPECT_EQ(platform::systemVersion().name, "iPhone OS");
    EXPECT_EQ(platform::systemVersion().version, "7.1");

    const char *versionOnly[] = {"instrument", "--system-version", "9"};
    platform::setSystemVersionFromArguments(3, versionOnly);
    EXPECT_EQ(platform::systemVersion().name, machine.sysname);
    EXPECT_EQ(platform::systemVersion().version, "9");

    platform::setSystemVersion(std::nullopt, std::nullopt);
    EXPECT_EQ(platform::systemVersion().version, machine.release);
}

} // namespace
