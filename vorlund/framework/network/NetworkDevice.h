// The fourth process-wide device: it hands out HTTP connections and socket clients and downloads
// URLs into files. This base offers none of them (empty pointers; downloads are ignored); the
// platform's network device does.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/framework/MDevice.h"

#include <cstdint>

namespace vorlund {

class MApplicationContext;

namespace network {

class HTTPConnection;
class MResourceReceivedEventListener;
class NetworkService;
class SocketClient;

class NetworkDevice : public MDevice {
public:
    using MDevice::MDevice;

    virtual MSimpleSharedPointer<HTTPConnection>
    createHTTPConnection(const MStringCRef &url, int32_t &firstParameter, int32_t secondParameter);
    virtual MSimpleSharedPointer<NetworkService> reservedFactory();
    // A client of the host and port; nothing is connected yet.
    virtual MSimpleSharedPointer<SocketClient> createSocketClient(const MStringCRef &host,
                                                                  int32_t port);
    // Downloads the URL into the file at temporaryName and returns at once; the listener hears
    // of the outcome under eventId on the main thread.
    virtual void
    loadTempResource(const MStringCRef &url,
                     const MSimpleSharedPointer<MResourceReceivedEventListener> &listener,
                     int64_t eventId, const MStringCRef &temporaryName);

    // The process-wide network device: its holder is read, and when empty the context's factory
    // fills it first. Main thread only, like the other device holders.
    static MSimpleSharedPointer<NetworkDevice> getNetworkDevice(MApplicationContext &context);
    // The holder itself, empty at start and never destroyed; the factory fills it.
    static MSimpleSharedPointer<NetworkDevice> &networkDeviceHolder();
};

} // namespace network
} // namespace vorlund
