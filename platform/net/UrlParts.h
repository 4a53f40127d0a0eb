// The parts of an absolute address that say where it leads, as libcurl reads the address (its URL
// API), so that what the program decides by them (which server, which proxy) is what libcurl
// connects to.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct UrlParts {
    // In lower case: "https".
    std::string scheme;
    // An IPv6 address in its brackets: "[::1]".
    std::string host;
    // The scheme's own when the address gives none: "443".
    std::string port;
};

// None when libcurl cannot read the address.
std::optional<UrlParts> urlParts(const std::string &url);

} // namespace platform
