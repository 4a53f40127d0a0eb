// One request of a fetch, on the fetcher's worker: a libcurl easy handle for one http or https
// address, which follows no redirect (the fetcher decides each), asks for every encoding libcurl
// decodes, goes through the proxy the environment names for its address (EnvironmentProxy) or
// straight, and gathers what a failure's words need as it runs (WebTransferFacts): whether the
// server began to answer, whether its headers ended, their size and the body's against the
// limits. Once libcurl has done with it, it ends in the body, a redirect to follow or a failure.
#pragma once

#include "platform/web/WebFetchFailureWords.h"
#include "platform/web/WebResourceFetcher.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>

namespace platform::web {

class WebTransfer {
public:
    // The address the server sends the page on to (absolute).
    struct Redirect {
        std::string target;
    };
    using Ending = std::variant<std::string, Redirect, WebFetchFailure>;

    // A transfer of the address that may take the time left of its fetch; its handle is null
    // when libcurl cannot make one.
    WebTransfer(const std::string &url, const WebFetchLimits &limits,
                std::chrono::milliseconds timeLeft);
    ~WebTransfer();
    WebTransfer(const WebTransfer &) = delete;
    WebTransfer &operator=(const WebTransfer &) = delete;

    CURL *handle() const { return _easy.get(); }
    // Whether the server has begun to answer (a proxy's answer to CONNECT does not count).
    bool answerBegan() const { return _facts.answerBegan; }
    // What libcurl's result comes to: the body, the redirect, or the failure in words.
    Ending finish(CURLcode result);

private:
    struct EasyCleanup {
        void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
    };

    static size_t receiveHeader(char *bytes, size_t size, size_t count, void *data);
    static size_t receiveBody(char *bytes, size_t size, size_t count, void *data);

    const WebFetchLimits _limits;
    std::unique_ptr<CURL, EasyCleanup> _easy;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
    WebTransferFacts _facts;
    std::size_t _headerBytes = 0;
    std::string _body;
};

} // namespace platform::web
