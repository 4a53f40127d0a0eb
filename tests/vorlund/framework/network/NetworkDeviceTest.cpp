/*
 * Checks that the base NetworkDevice offers no transports: it returns no HTTP connection, no
 * reserved factory and no socket client, and a temporary-resource load tells its listener nothing,
 * neither success nor failure.
 */
#include "vorlund/framework/network/NetworkDevice.h"

#include "vorlund/framework/network/HTTPConnection.h"
#include "vorlund/framework/network/MResourceReceivedEventListener.h"
#include "vorlund/framework/network/NetworkService.h"
#include "vorlund/framework/network/SocketClient.h"

#include "tests/support/RecordingApplicationContext.h"

#include <gtest/gtest.h>

using namespace vorlund;
using namespace vorlund::network;

namespace {

// Counts successes and failures together, so any notice at all shows up.
class CountingListener : public MResourceReceivedEventListener {
public:
    void resourceReceived(int64_t, const MStringCRef &) override { ++notices; }
    void resourceFailed(int64_t, const MStringCRef &) override { ++notices; }
    int notices = 0;
};

TEST(NetworkDeviceTest, BaseDeviceOffersNothing) {
    NetworkDevice device(
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext));
    int32_t parameter = 3;
    EXPECT_FALSE(device.createHTTPConnection(L"http://127.0.0.1/", parameter, 4));
    EXPECT_FALSE(device.reservedFactory());
    EXPECT_FALSE(device.createSocketClient(L"127.0.0.1", 80));

    // held owns the listener; the raw pointer is kept only to read the count afterwards.
    auto *listener = new CountingListener;
    const MSimpleSharedPointer<MResourceReceivedEventListener> held(listener);
    device.loadTempResource(L"http://127.0.0.1/", held, 1, L"/nonexistent/target");
    EXPECT_EQ(listener->notices, 0);
}

} // namespace
