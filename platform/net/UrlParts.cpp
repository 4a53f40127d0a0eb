// The address read by libcurl's URL API, its parts copied out.
#include "platform/net/UrlParts.h"

#include <curl/curl.h>

#include <memory>

namespace platform {
namespace {

struct UrlCleanup {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// The part, or none when the address has none.
std::optional<std::string> partOf(CURLU *url, CURLUPart part, unsigned int flags = 0) {
    char *text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string copied(text);
    curl_free(text);
    return copied;
}

} // namespace

std::optional<UrlParts> urlParts(const std::string &url) {
    const std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<std::string> scheme = partOf(parsed.get(), CURLUPART_SCHEME);
    std::optional<std::string> host = partOf(parsed.get(), CURLUPART_HOST);
    std::optional<std::string> port = partOf(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    return UrlParts{std::move(*scheme), std::move(*host), std::move(*port)};
}

} // namespace platform
