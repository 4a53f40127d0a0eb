// The HTTP connection the network device hands out: every answer is empty, and connect only
// reaches (or creates) the process-wide network device and makes and drops a socket client of
// the product's web server without connecting it.
#pragma once

#include "vorlund/framework/network/HTTPConnection.h"

namespace vorlund {

class MApplicationContext;

namespace network {

class StandardHTTPConnection : public HTTPConnection {
public:
    StandardHTTPConnection(const MStringCRef &url, int32_t &firstParameter, int32_t secondParameter,
                           const MSimpleSharedPointer<MApplicationContext> &context);

    int32_t getResponseCode() override { return 0; }
    MStringCRef getResponseMessage() override { return {}; }
    MStringCRef getContentType() override { return {}; }
    int32_t getContentLength() override { return 0; }
    MSimpleSharedPointer<MOutputStream> getOutputStream() override { return {}; }
    void connect() override;
    MSimpleSharedPointer<MBufferedInputStream> getInputStream() override { return {}; }
    void disconnect() override {}

    // The web server connect makes its client for, on port 80.
    static constexpr const wchar_t *serverHost = L"www.example.org";

private:
    MSimpleSharedPointer<MApplicationContext> _context;
};

} // namespace network
} // namespace vorlund
