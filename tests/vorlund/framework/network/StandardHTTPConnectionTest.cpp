/*
 * Checks that StandardHTTPConnection::connect creates the shared network device through the
 * application context's factory on first use only, and opens no file descriptor while doing so.
 * The test context's factory puts an OSXNetworkDevice into NetworkDevice::networkDeviceHolder, the
 * process-wide slot the connection looks in. The slot is emptied at the end so later tests start
 * without a device.
 */
#include "vorlund/framework/network/StandardHTTPConnection.h"

#include "vorlund/framework/network/NetworkDevice.h"
#include "vorlund/framework/network/iphone/OSXNetworkDevice.h"

#include "tests/support/RecordingApplicationContext.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorlund;
using namespace vorlund::network;

namespace {

// Its network factory makes the platform's device.
class NetworkContext : public testsupport::RecordingApplicationContext {
public:
    void createNetworkDevice() override {
        RecordingApplicationContext::createNetworkDevice();
        NetworkDevice::networkDeviceHolder() = MSimpleSharedPointer<NetworkDevice>(
            new OSXNetworkDevice(MSimpleSharedPointer<MApplicationContext>(new NetworkContext)));
    }
};

// Counts the entries of /proc/self/fd, which are the descriptors this process has open. The
// iterator's own descriptor is counted every time, so the before and after counts can be compared.
size_t openDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

TEST(StandardHTTPConnectionTest, ConnectCreatesTheDeviceAndOpensNoSocket) {
    // The slot must start empty, or connect would find a device and never call the factory.
    ASSERT_FALSE(NetworkDevice::networkDeviceHolder());
    auto *context = new NetworkContext;
    const MSimpleSharedPointer<MApplicationContext> held(context);
    int32_t parameter = 5;
    StandardHTTPConnection connection(L"http://127.0.0.1/", parameter, 6, held);
    const size_t descriptorsBefore = openDescriptors();

    connection.connect();
    EXPECT_EQ(context->networkFactoryCalls, 1);
    EXPECT_TRUE(NetworkDevice::networkDeviceHolder());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);

    // A second connect finds the device.
    connection.connect();
    EXPECT_EQ(context->networkFactoryCalls, 1);
    // Emptying the slot keeps this device from leaking into other tests in the same process.
    NetworkDevice::networkDeviceHolder().reset();
}

} // namespace
