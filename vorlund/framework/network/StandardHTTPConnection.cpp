// The HTTP connection's one operation with an effect.
#include "vorlund/framework/network/StandardHTTPConnection.h"

#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/network/NetworkDevice.h"
#include "vorlund/framework/network/SocketClient.h"

namespace vorlund::network {

StandardHTTPConnection::StandardHTTPConnection(
    const MStringCRef &url, int32_t &firstParameter, int32_t secondParameter,
    const MSimpleSharedPointer<MApplicationContext> &context)
    : HTTPConnection(url, firstParameter, secondParameter), _context(context) {}

void StandardHTTPConnection::connect() {
    const MSimpleSharedPointer<NetworkDevice> device = NetworkDevice::getNetworkDevice(*_context);
    // Made and dropped unconnected: no socket is ever opened here.
    if (device) {
        device->createSocketClient(MStringCRef(serverHost), 80);
    }
}

} // namespace vorlund::network
