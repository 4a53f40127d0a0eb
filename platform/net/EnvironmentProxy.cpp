// The proxy variables and the no_proxy list, read as libcurl reads them.
#include "platform/net/EnvironmentProxy.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// strncasecmp compares only a.size() bytes, case-insensitively, so the sizes must be checked equal
// first.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An address of the family, its bytes in network order; none when the text is not one.
template <std::size_t size>
std::optional<std::array<unsigned char, size>> addressOf(int family, std::string_view text) {
    std::array<unsigned char, size> bytes{};
    // inet_pton needs a terminated string, so the view is copied. A failed parse gives none rather
    // than the zeroed bytes.
    const std::string terminated(text);
    if (::inet_pton(family, terminated.c_str(), bytes.data()) != 1) {
        return std::nullopt;
    }
    return bytes;
}

// Whether the host address lies in the network the token writes ("10.0.0.0/8", "::1"); a token
// without bits names the one address.
template <std::size_t size>
bool inNetwork(int family, const std::array<unsigned char, size> &host, std::string_view token) {
    // Without a slash, every bit is compared, so the token must be the exact address.
    std::size_t bits = size * 8;
    if (const std::size_t slash = token.find('/'); slash != std::string_view::npos) {
        const std::string count(token.substr(slash + 1));
        // strtoul reads leading digits, so "/x" gives 0 and is treated like "/0": the whole
        // address is compared.
        const unsigned long given = std::strtoul(count.c_str(), nullptr, 10);
        if (given > size * 8) {
            return false;
        }
        // "/0" counts as no bits given, as libcurl reads it.
        bits = given == 0 ? bits : given;
        token = token.substr(0, slash);
    }
    const std::optional<std::array<unsigned char, size>> network = addressOf<size>(family, token);
    if (!network) {
        return false;
    }
    // Each step compares one byte, masking the last partial byte to its leading bits. For "/12",
    // the first byte is compared on all 8 bits and the second on its top 4 (mask 0xf0).
    for (std::size_t bit = 0; bit < bits; bit += 8) {
        const std::size_t left = bits - bit;
        const auto mask = static_cast<unsigned char>(left >= 8 ? 0xff : 0xff << (8 - left));
        if (((host[bit / 8] ^ (*network)[bit / 8]) & mask) != 0) {
            return false;
        }
    }
    return true;
}

// Whether the host name is the token's or lies under it.
bool underName(std::string_view host, std::string_view token) {
    if (!token.empty() && token.back() == '.') {
        token.remove_suffix(1);
    }
    if (!token.empty() && token.front() == '.') {
        token.remove_prefix(1);
    }
    if (token.empty() || token.size() > host.size()) {
        return false;
    }
    if (token.size() == host.size()) {
        return equalsIgnoringCase(token, host);
    }
    // The match must begin at a dot boundary, so "badexample.com" is not under "example.com".
    return host[host.size() - token.size() - 1] == '.' &&
           equalsIgnoringCase(token, host.substr(host.size() - token.size()));
}

// A variable's value; none when it is not set or empty, as libcurl reads it.
std::optional<std::string> valueOf(const std::string &name, const EnvironmentReader &read) {
    const char *value = read(name.c_str());
    // An empty value counts the same as an unset one.
    return value != nullptr && value[0] != '\0' ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

std::string EnvironmentProxy::shown() const {
    const std::size_t schemeEnd = address.find("://");
    const std::size_t hostStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t at = address.find('@', hostStart);
    const std::size_t pathStart = address.find('/', hostStart);
    if (at == std::string::npos || (pathStart != std::string::npos && at > pathStart)) {
        return address;
    }
    return address.substr(0, hostStart) + address.substr(at + 1);
}

bool noProxyListNames(std::string_view list, std::string_view host) {
    // An empty list names nothing. Only a list that is exactly "*" names every host; a "*" among
    // other tokens is compared like a name.
    if (list.empty()) {
        return false;
    }
    if (list == "*") {
        return true;
    }
    // The host's address, when it is one: an IPv6 address comes in its brackets.
    std::optional<std::array<unsigned char, 4>> ipv4;
    std::optional<std::array<unsigned char, 16>> ipv6;
    // A bracketed host that is unclosed, or is not an IPv6 address, is named by no list. No name
    // matching is tried for it.
    if (!host.empty() && host.front() == '[') {
        const std::size_t end = host.find(']');
        if (end == std::string_view::npos) {
            return false;
        }
        ipv6 = addressOf<16>(AF_INET6, host.substr(1, end - 1));
        if (!ipv6) {
            return false;
        }
    } else {
        ipv4 = addressOf<4>(AF_INET, host);
        // A trailing dot is dropped only from names, not from IPv4 addresses.
        if (!ipv4 && !host.empty() && host.back() == '.') {
            host.remove_suffix(1);
        }
    }
    std::size_t at = 0;
    while (at < list.size()) {
        // Runs of blanks and commas separate the tokens, so ", ,a" yields the single token "a".
        while (at < list.size() && (isBlank(list[at]) || list[at] == ',')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < list.size() && !isBlank(list[at]) && list[at] != ',') {
            ++at;
        }
        const std::string_view token = list.substr(start, at - start);
        if (token.empty()) {
            continue;
        }
        const bool names = ipv4   ? inNetwork(AF_INET, *ipv4, token)
                           : ipv6 ? inNetwork(AF_INET6, *ipv6, token)
                                  : underName(host, token);
        if (names) {
            return true;
        }
    }
    return false;
}

std::optional<EnvironmentProxy> environmentProxyFor(std::string_view scheme, std::string_view host,
                                                    const EnvironmentReader &read) {
    // Lower-case no_proxy wins over NO_PROXY. An empty no_proxy counts as unset, so NO_PROXY is
    // read instead.
    std::optional<std::string> noProxy = valueOf("no_proxy", read);
    if (!noProxy) {
        noProxy = valueOf("NO_PROXY", read);
    }
    if (noProxy && noProxyListNames(*noProxy, host)) {
        return std::nullopt;
    }
    std::string lower;
    for (const char c : scheme) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    lower += "_proxy";
    std::vector<std::string> names{lower};
    // HTTP_PROXY in upper case is never consulted, only http_proxy. Other schemes try both cases:
    // "HTTPS" tries https_proxy, then HTTPS_PROXY, then all_proxy, then ALL_PROXY.
    if (lower != "http_proxy") {
        std::string upper;
        for (const char c : lower) {
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        names.push_back(upper);
    }
    names.insert(names.end(), {"all_proxy", "ALL_PROXY"});
    for (const std::string &name : names) {
        if (std::optional<std::string> value = valueOf(name, read)) {
            // The first variable set in that order wins, and its name is returned with the value.
            return EnvironmentProxy{std::move(*value), name};
        }
    }
    return std::nullopt;
}

std::optional<EnvironmentProxy> environmentProxyFor(std::string_view scheme,
                                                    std::string_view host) {
    // Reads the process environment through std::getenv.
    return environmentProxyFor(scheme, host, [](const char *name) { return std::getenv(name); });
}

} // namespace platform
