// What every network test stands on: no web proxy from the environment, a temporary folder, a
// main run loop that the network settings deliver to, and a log recorder.
#pragma once

#include "tests/support/LogRecorder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedNetworkSettings.h"
#include "tests/support/TemporaryFolder.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace testsupport {

class LocalNetworkFixture : public ::testing::Test {
protected:
    // Generous time-outs: a loaded machine may take seconds to answer on loopback. A test of
    // the time-out sets a short one.
    static platform::NetworkSettings settingsFor(platform::RunLoop &loop,
                                                 long downloadTimeoutSeconds = 30) {
        platform::NetworkSettings settings;
        settings.mainRunLoop = &loop;
        settings.downloadTimeoutSeconds = downloadTimeoutSeconds;
        return settings;
    }

    ScopedEnvironment noProxies{{"http_proxy", nullptr},
                                {"https_proxy", nullptr},
                                {"HTTPS_PROXY", nullptr},
                                {"all_proxy", nullptr},
                                {"ALL_PROXY", nullptr}};
    TemporaryFolder folder;
    platform::RunLoop loop;
    ScopedNetworkSettings settings{settingsFor(loop)};
    LogRecorder log;
};

} // namespace testsupport
