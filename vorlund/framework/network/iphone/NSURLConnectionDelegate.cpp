// The download's log lines and the listener's notices.
#include "vorlund/framework/network/iphone/NSURLConnectionDelegate.h"

#include "vorlund/framework/network/MResourceReceivedEventListener.h"

#include "platform/log/SystemLog.h"

#include <utility>

namespace vorlund::network {

// temporaryName is the UTF-8 path the downloader writes to, and it is kept to be reported back by
// resourceReceived.
NSURLConnectionDelegate::NSURLConnectionDelegate(
    const MSimpleSharedPointer<MResourceReceivedEventListener> &listener, int64_t eventId,
    std::string temporaryName)
    : _eventListener(listener), _eventId(eventId), _temporaryName(std::move(temporaryName)) {}

void NSURLConnectionDelegate::didReceiveAuthenticationChallenge() {
    platform::systemLog(platform::LogLevel::info, "authenticating");
}

// The status code is only logged and no code fails the download here. The MIME type is kept for
// mimeType().
void NSURLConnectionDelegate::didReceiveResponse(long statusCode, const std::string &mimeType) {
    platform::systemLog(platform::LogLevel::info, "didReceiveResponse with status code %ld",
                        statusCode);
    _mimeType = mimeType;
}

void NSURLConnectionDelegate::didReceiveData(std::size_t length) {
    // The length is cast to long to match the %ld in the format.
    platform::systemLog(platform::LogLevel::info, "didReceiveData %ld bytes",
                        static_cast<long>(length));
}

void NSURLConnectionDelegate::didFinishLoading() {
    platform::systemLog(platform::LogLevel::info, "connectionDidFinishLoading");
    // Without a listener the outcome is only logged. Otherwise the path given at construction is
    // turned back into a string and reported under this delegate's event identifier.
    if (_eventListener) {
        _eventListener->resourceReceived(_eventId, MStringCRef::fromUtf8(_temporaryName));
    }
}

void NSURLConnectionDelegate::didFail(const std::string &reason) {
    platform::systemLog(platform::LogLevel::error, "connectionDidFailWithError %s", reason.c_str());
    // The same reason text goes to the log and to the listener.
    if (_eventListener) {
        _eventListener->resourceFailed(_eventId, MStringCRef::fromUtf8(reason));
    }
}

} // namespace vorlund::network
