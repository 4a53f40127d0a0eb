// Carries out the network device's downloads: one NSURLConnectionDelegate per download over the
// platform's URL downloader, whose worker thread starts with the first download.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"

#include "platform/net/UrlDownloader.h"

#include <cstdint>

namespace vorlund::network {

class MResourceReceivedEventListener;
class NetworkDevice;

class OSXNetworkDriver {
public:
    // The device owns the driver; the driver does not use it.
    explicit OSXNetworkDriver(NetworkDevice &device) : _device(device) {}

    // Starts downloading the URL into the file at temporaryName and returns at once. The
    // listener hears of the outcome on the main run loop; a download still running when the
    // driver goes is stopped, its partial file removed and its listener told nothing.
    void
    loadTempResourceFromUrl(const MStringCRef &url,
                            const MSimpleSharedPointer<MResourceReceivedEventListener> &listener,
                            int64_t eventId, const MStringCRef &temporaryName);

    NetworkDevice &device() const { return _device; }

private:
    NetworkDevice &_device;
    platform::UrlDownloader _downloader;
};

} // namespace vorlund::network
