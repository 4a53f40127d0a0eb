// The tests' gpsfake (GpsFake): ready once its daemon lists gpsfake's device, also where the
// daemon makes its control socket a while before it listens on it, as one held up on a busy
// machine does. gpsfake hands the device over the moment the socket's file exists and passes
// over a refusal unseen, so such a daemon, unhelped, would serve no device for good.
#include "tests/support/GpsFake.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(GpsFakeTest, TheDaemonGetsItsDeviceHoweverLateItListens) {
    if (testsupport::findOnPath("gpsfake").empty()) {
        GTEST_SKIP() << "no gpsfake (Debian's gpsd-clients)";
    }
    // A stand-in daemon first on PATH, where the checkout's path may hold a ":".
    testsupport::TemporaryFolder folder;
    std::filesystem::copy_file(VORLUND_SOURCE_DIR "/tests/platform/location/gpsfake/gpsd",
                               folder.path() / "gpsd");
    std::filesystem::permissions(folder.path() / "gpsd", std::filesystem::perms::owner_all);
    const std::string path = folder.path().string() + ":" + std::getenv("PATH");
    for (const char *listensAfter : {"0", "1"}) {
        SCOPED_TRACE(std::string("listens after ") + listensAfter + " s");
        const testsupport::ScopedEnvironment environment{{"PATH", path.c_str()},
                                                         {"FAKE_GPSD_LISTENS_AFTER", listensAfter}};
        const testsupport::GpsFake daemon(VORLUND_SOURCE_DIR "/tests/platform/location/walk.nmea");
        EXPECT_EQ(daemon.notRunReason(), "");
    }
}

} // namespace
