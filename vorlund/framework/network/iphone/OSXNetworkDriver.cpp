// Downloads handed to the platform's URL downloader.
#include "vorlund/framework/network/iphone/OSXNetworkDriver.h"

#include "vorlund/framework/network/MResourceReceivedEventListener.h"
#include "vorlund/framework/network/iphone/NSURLConnectionDelegate.h"

#include <memory>

namespace vorlund::network {

void OSXNetworkDriver::loadTempResourceFromUrl(
    const MStringCRef &url, const MSimpleSharedPointer<MResourceReceivedEventListener> &listener,
    int64_t eventId, const MStringCRef &temporaryName) {
    // One UTF-8 path serves as both the file the downloader writes and the name the delegate
    // reports, so the listener is told exactly the written file.
    const std::string path = temporaryName.toUtf8();
    // Each call gets its own delegate, so downloads running at the same time report under their
    // own event identifiers.
    _downloader.download(url.toUtf8(), path,
                         std::make_shared<NSURLConnectionDelegate>(listener, eventId, path));
}

} // namespace vorlund::network
