// The network device's empty answers and its process-wide holder.
#include "vorlund/framework/network/NetworkDevice.h"

#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/network/HTTPConnection.h"
#include "vorlund/framework/network/MResourceReceivedEventListener.h"
#include "vorlund/framework/network/NetworkService.h"
#include "vorlund/framework/network/SocketClient.h"

namespace vorlund::network {

// The base device makes no connection and ignores all three arguments, so callers get an empty
// pointer and must check it before use.
MSimpleSharedPointer<HTTPConnection> NetworkDevice::createHTTPConnection(const MStringCRef &,
                                                                         int32_t &, int32_t) {
    return {};
}

MSimpleSharedPointer<NetworkService> NetworkDevice::reservedFactory() {
    return {};
}

MSimpleSharedPointer<SocketClient> NetworkDevice::createSocketClient(const MStringCRef &, int32_t) {
    return {};
}

// The base device ignores the request, so its listener never hears resourceReceived or
// resourceFailed for this event identifier.
void NetworkDevice::loadTempResource(const MStringCRef &,
                                     const MSimpleSharedPointer<MResourceReceivedEventListener> &,
                                     int64_t, const MStringCRef &) {}

MSimpleSharedPointer<NetworkDevice> &NetworkDevice::networkDeviceHolder() {
    // Never destroyed: no device is torn down during static destruction.
    static auto *const holder = new MSimpleSharedPointer<NetworkDevice>();
    return *holder;
}

MSimpleSharedPointer<NetworkDevice> NetworkDevice::getNetworkDevice(MApplicationContext &context) {
    // The factory is asked only while the holder is empty. Later calls return the stored device
    // without calling it again.
    if (!networkDeviceHolder()) {
        context.createNetworkDevice();
    }
    // The holder is read again after the factory runs, so the device it stored is the one
    // returned. If it stored none, the result is empty and the next call asks the factory again.
    return networkDeviceHolder();
}

} // namespace vorlund::network
