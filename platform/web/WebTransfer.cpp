// One request's easy handle, its callbacks and what its end comes to.
#include "platform/web/WebTransfer.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/UrlParts.h"

#include <algorithm>
#include <string_view>
#include <strings.h>

namespace platform::web {
namespace {

// Within libcurl's own limit of a header line, so that its refusal and the fetcher's say the
// same.
static_assert(WebFetchLimits{}.maximumHeaderBytes <= CURL_MAX_HTTP_HEADER);

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The proxy the environment names for the address's scheme and host; none when the address
// cannot be read (libcurl refuses it then).
std::optional<EnvironmentProxy> proxyFor(const std::string &url) {
    const std::optional<UrlParts> parts = urlParts(url);
    return parts ? environmentProxyFor(parts->scheme, parts->host) : std::nullopt;
}

} // namespace

WebTransfer::WebTransfer(const std::string &url, const WebFetchLimits &limits,
                         std::chrono::milliseconds timeLeft)
    : _limits(limits), _easy(curl_easy_init()) {
    CURL *handle = _easy.get();
    if (!handle) {
        return;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Local files are read beneath their folder (the fetcher), never through libcurl.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(
        handle, CURLOPT_TIMEOUT_MS,
        static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, timeLeft.count())));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.maximumBodyBytes));
    // Every encoding libcurl decodes is asked for and decoded; a server that sends one unasked
    // is read all the same, and one that sends another fails the transfer.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A name still being looked up when the transfer ends is left to its thread: an end of the
    // program waits for no resolver.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, _errorBuffer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // The server's answer alone counts as its answer, not a proxy's to CONNECT.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The proxy decided here, so that a failure can name it; libcurl reads no variable itself.
    _facts.proxy = proxyFor(url);
    curl_easy_setopt(handle, CURLOPT_PROXY, _facts.proxy ? _facts.proxy->address.c_str() : "");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    applyTrustSettings(handle, NetworkSettings::current());
}

WebTransfer::~WebTransfer() = default;

size_t WebTransfer::receiveHeader(char *bytes, size_t size, size_t count, void *data) {
    auto &transfer = *static_cast<WebTransfer *>(data);
    WebTransferFacts &facts = transfer._facts;
    const std::string_view line(bytes, size * count);
    transfer._headerBytes += line.size();
    if (transfer._headerBytes > transfer._limits.maximumHeaderBytes) {
        facts.headersTooLarge = true;
        return 0; // fewer bytes than given stops the transfer
    }
    if (startsWithIgnoringCase(line, "HTTP/")) {
        // A response begins (after an interim one, the final one).
        facts.answerBegan = true;
        facts.headersEnded = false;
        facts.contentEncoding.clear();
    } else if (startsWithIgnoringCase(line, "Content-Encoding:")) {
        facts.contentEncoding = trimmed(line.substr(17));
    } else if (trimmed(line).empty()) {
        long status = 0;
        curl_easy_getinfo(transfer._easy.get(), CURLINFO_RESPONSE_CODE, &status);
        facts.headersEnded = status >= 200;
    }
    return line.size();
}

size_t WebTransfer::receiveBody(char *bytes, size_t size, size_t count, void *data) {
    auto &transfer = *static_cast<WebTransfer *>(data);
    const std::size_t length = size * count;
    if (transfer._body.size() + length > transfer._limits.maximumBodyBytes) {
        transfer._facts.bodyTooLarge = true;
        return 0;
    }
    transfer._body.append(bytes, length);
    return length;
}

WebTransfer::Ending WebTransfer::finish(CURLcode result) {
    CURL *handle = _easy.get();
    if (result == CURLE_OK && _facts.headersEnded) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        const char *target = nullptr;
        if (status >= 300 && status < 400 &&
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
            return Redirect{target};
        }
        return std::move(_body);
    }
    _facts.code = result;
    _facts.libcurlMessage = _errorBuffer[0] != '\0' ? _errorBuffer : curl_easy_strerror(result);
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &_facts.systemError);
    const char *address = nullptr;
    _facts.connected = curl_easy_getinfo(handle, CURLINFO_PRIMARY_IP, &address) == CURLE_OK &&
                       address != nullptr && address[0] != '\0';
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &_facts.tunnelStatus);
    if (result == CURLE_FILESIZE_EXCEEDED) {
        _facts.bodyTooLarge = true;
    }
    return describeTransferFailure(_facts, _limits);
}

} // namespace platform::web
