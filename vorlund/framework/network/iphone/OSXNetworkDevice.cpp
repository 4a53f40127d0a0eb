// The platform's network device.
#include "vorlund/framework/network/iphone/OSXNetworkDevice.h"

#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/network/MResourceReceivedEventListener.h"
#include "vorlund/framework/network/StandardHTTPConnection.h"
#include "vorlund/framework/network/iphone/OSXNetworkDriver.h"
#include "vorlund/framework/network/iphone/OSXSocketClient.h"

namespace vorlund::network {

// The driver gets a reference to this device but is owned by it through the unique pointer, so it
// is destroyed together with the device.
OSXNetworkDevice::OSXNetworkDevice(const MSimpleSharedPointer<MApplicationContext> &context)
    : NetworkDevice(context), _driver(std::make_unique<OSXNetworkDriver>(*this)) {}

// The destructor is defined here, where OSXNetworkDriver is a complete type, because the unique
// pointer must see the full type to delete the driver.
OSXNetworkDevice::~OSXNetworkDevice() = default;

MSimpleSharedPointer<HTTPConnection>
OSXNetworkDevice::createHTTPConnection(const MStringCRef &url, int32_t &firstParameter,
                                       int32_t secondParameter) {
    // Each call makes a new connection that shares this device's application context, and
    // firstParameter is passed on by reference.
    return MSimpleSharedPointer<HTTPConnection>(
        new StandardHTTPConnection(url, firstParameter, secondParameter, _context));
}

MSimpleSharedPointer<SocketClient> OSXNetworkDevice::createSocketClient(const MStringCRef &host,
                                                                        int32_t port) {
    // The client is new and unconnected: nothing is opened until connect and the first request for
    // a stream.
    return MSimpleSharedPointer<SocketClient>(new OSXSocketClient(host, port));
}

void OSXNetworkDevice::loadTempResource(
    const MStringCRef &url, const MSimpleSharedPointer<MResourceReceivedEventListener> &listener,
    int64_t eventId, const MStringCRef &temporaryName) {
    // The driver starts the download and returns at once.
    _driver->loadTempResourceFromUrl(url, listener, eventId, temporaryName);
}

} // namespace vorlund::network
