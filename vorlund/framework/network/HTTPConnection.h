// An HTTP connection to a URL. The interface is kept for the framework's device family; the one
// implementation (StandardHTTPConnection) answers every question with an empty result, and its
// connect only reaches the network device.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MOutputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"

#include <cstdint>

namespace vorlund::network {

class HTTPConnection {
public:
    HTTPConnection(const MStringCRef &url, int32_t &firstParameter, int32_t secondParameter)
        : _url(url), _firstParameter(firstParameter), _secondParameter(secondParameter) {}
    virtual ~HTTPConnection() = default;
    HTTPConnection(const HTTPConnection &) = delete;
    HTTPConnection &operator=(const HTTPConnection &) = delete;

    virtual int32_t getResponseCode() = 0;
    virtual MStringCRef getResponseMessage() = 0;
    virtual MStringCRef getContentType() = 0;
    virtual int32_t getContentLength() = 0;
    virtual MSimpleSharedPointer<MOutputStream> getOutputStream() = 0;
    virtual void connect() = 0;
    virtual MSimpleSharedPointer<MBufferedInputStream> getInputStream() = 0;
    virtual void disconnect() = 0;

    const MStringCRef &getUrl() const { return _url; }

protected:
    MStringCRef _url;
    int32_t _firstParameter;
    int32_t _secondParameter;
    int32_t _state = 0;
};

} // namespace vorlund::network
