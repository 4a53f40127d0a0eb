// The receiving end of one download, on the main run loop: it writes the download's log lines
// and tells the listener whether the file is in place.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"

#include "platform/net/UrlDownloadClient.h"

#include <cstdint>
#include <string>

namespace vorlund::network {

class MResourceReceivedEventListener;

class NSURLConnectionDelegate : public platform::UrlDownloadClient {
public:
    NSURLConnectionDelegate(const MSimpleSharedPointer<MResourceReceivedEventListener> &listener,
                            int64_t eventId, std::string temporaryName);

    // "authenticating": there are no credentials, so the response fails the download.
    void didReceiveAuthenticationChallenge() override;
    // "didReceiveResponse with status code %ld".
    void didReceiveResponse(long statusCode, const std::string &mimeType) override;
    // "didReceiveData %ld bytes", once per block.
    void didReceiveData(std::size_t length) override;
    // "connectionDidFinishLoading"; the listener's resourceReceived.
    void didFinishLoading() override;
    // "connectionDidFailWithError %s"; the listener's resourceFailed.
    void didFail(const std::string &reason) override;

    const std::string &mimeType() const { return _mimeType; }

private:
    MSimpleSharedPointer<MResourceReceivedEventListener> _eventListener;
    int64_t _eventId;
    std::string _temporaryName;
    std::string _mimeType;
};

} // namespace vorlund::network
