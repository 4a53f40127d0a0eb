// The normalised form through libcurl's URL parser (CURLU).
#include "platform/web/NormalisedAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace platform::web {
namespace {

struct UrlCleanup {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A part of the parsed address, or nothing when it is absent.
std::optional<std::string> part(CURLU *url, CURLUPart which, unsigned flags = 0) {
    char *text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string copy = text;
    curl_free(text);
    return copy;
}

// The address's query with its "?" (empty when it has none): what lies between the first "?"
// and the fragment. Paths of addresses the programs make carry neither character unencoded.
std::string_view queryOf(std::string_view url) {
    url = url.substr(0, url.find('#'));
    const std::size_t question = url.find('?');
    return question == std::string_view::npos ? std::string_view() : url.substr(question);
}

} // namespace

std::string schemeOf(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return {};
    }
    const std::string_view scheme = url.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
    return valid ? lowerCase(std::string(scheme)) : std::string();
}

std::optional<NormalisedAddress> NormalisedAddress::of(std::string_view url) {
    // A fragment holds what a page's ids hold (spaces, quotes), which libcurl refuses, and takes
    // no part.
    url = url.substr(0, url.find('#'));
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        return std::nullopt;
    }
    const std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
    if (!parsed || url.find('\0') != std::string_view::npos ||
        curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<std::string> path = part(parsed.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (!path || path->find('\0') != std::string::npos || !path->starts_with('/')) {
        return std::nullopt;
    }
    NormalisedAddress address;
    address.scheme = scheme;
    if (scheme != "file") {
        const std::optional<std::string> host = part(parsed.get(), CURLUPART_HOST);
        if (!host || host->empty()) {
            return std::nullopt;
        }
        address.authority = lowerCase(*host);
        // Asked for without CURLU_DEFAULT_PORT, the port is there only when the address names
        // it.
        const std::optional<std::string> port = part(parsed.get(), CURLUPART_PORT);
        const char *const ownPort = scheme == "http" ? "80" : "443";
        if (port && *port != ownPort) {
            address.authority += ":" + *port;
        }
    }
    // Dot segments that were percent-encoded come out only after decoding.
    const bool folder = path->ends_with('/');
    std::string normal = std::filesystem::path(*path).lexically_normal().string();
    if (folder && !normal.ends_with('/')) {
        normal += '/';
    }
    address.path = std::move(normal);
    return address;
}

NormalisedAddress NormalisedAddress::folder() const {
    NormalisedAddress result = *this;
    result.path = path.substr(0, path.rfind('/') + 1);
    return result;
}

bool NormalisedAddress::isUnder(const NormalisedAddress &folder) const {
    return scheme == folder.scheme && authority == folder.authority && folder.path.ends_with('/') &&
           path.starts_with(folder.path);
}

bool isSameDocument(std::string_view first, std::string_view second) {
    const std::optional<NormalisedAddress> firstAddress = NormalisedAddress::of(first);
    return firstAddress && firstAddress == NormalisedAddress::of(second) &&
           queryOf(first) == queryOf(second);
}

} // namespace platform::web
