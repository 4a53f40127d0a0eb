// The web proxy the environment names for an address, decided by the program itself so that a
// failure to reach it can name it (libcurl's own choice says nothing of a proxy when it fails:
// "Failed to connect to 127.0.0.1 port 3128" reads as the server). The variables are read as
// libcurl reads them:
//
//   <scheme>_proxy     http_proxy for http (in lower case only: HTTP_PROXY is a request's header
//                      in a CGI program's environment), https_proxy or else HTTPS_PROXY for https
//   all_proxy          else this, or else ALL_PROXY
//   no_proxy           (or else NO_PROXY) the hosts that go straight: "*" for every host, or a
//                      list split by commas or blanks, each a host name that names itself and
//                      the hosts under it (a leading or trailing dot counts for nothing:
//                      "example.com" and ".example.com" name "www.example.com" but not
//                      "notexample.com"), or an IPv4 or IPv6 address, with a number of bits
//                      after a slash for a network ("192.168.0.0/16")
//
// A variable that is set but empty counts as not set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct EnvironmentProxy {
    // As the variable gives it ("http://user:secret@proxy.example:3128").
    std::string address;
    // The variable that gave it ("https_proxy").
    std::string variable;

    // The address without its credentials, to be shown: "http://proxy.example:3128".
    std::string shown() const;
};

// Reads a variable of the environment; null when it is not set.
using EnvironmentReader = std::function<const char *(const char *name)>;

// The proxy for the scheme ("http", "https") and the host of an address (an IPv6 address in
// its brackets, as addresses write it); none when the address goes straight.
std::optional<EnvironmentProxy> environmentProxyFor(std::string_view scheme, std::string_view host,
                                                    const EnvironmentReader &read);
std::optional<EnvironmentProxy> environmentProxyFor(std::string_view scheme, std::string_view host);

// Whether the no_proxy list names the host (as above).
bool noProxyListNames(std::string_view list, std::string_view host);

} // namespace platform
