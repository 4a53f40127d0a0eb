// The platform's network device: socket clients over the platform's socket streams, HTTP
// connections, and downloads carried out by its driver.
#pragma once

#include "vorlund/framework/network/NetworkDevice.h"

#include <memory>

namespace vorlund::network {

class OSXNetworkDriver;

class OSXNetworkDevice : public NetworkDevice {
public:
    explicit OSXNetworkDevice(const MSimpleSharedPointer<MApplicationContext> &context);
    // Stops the downloads still running (see OSXNetworkDriver).
    ~OSXNetworkDevice() override;

    MSimpleSharedPointer<HTTPConnection> createHTTPConnection(const MStringCRef &url,
                                                              int32_t &firstParameter,
                                                              int32_t secondParameter) override;
    MSimpleSharedPointer<SocketClient> createSocketClient(const MStringCRef &host,
                                                          int32_t port) override;
    void loadTempResource(const MStringCRef &url,
                          const MSimpleSharedPointer<MResourceReceivedEventListener> &listener,
                          int64_t eventId, const MStringCRef &temporaryName) override;

private:
    std::unique_ptr<OSXNetworkDriver> _driver;
};

} // namespace vorlund::network
