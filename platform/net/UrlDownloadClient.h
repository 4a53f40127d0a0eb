// What a download tells the one who asked for it, on the main run loop, in this order: each
// response's status (and an authentication challenge, which gets no answer), each block of the
// body as it is written, then exactly one of finished (the file is in place) or failed.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class UrlDownloadClient {
public:
    virtual ~UrlDownloadClient() = default;

    virtual void didReceiveAuthenticationChallenge() = 0;
    virtual void didReceiveResponse(long statusCode, const std::string &mimeType) = 0;
    virtual void didReceiveData(std::size_t length) = 0;
    virtual void didFinishLoading() = 0;
    virtual void didFail(const std::string &reason) = 0;
};

} // namespace platform
