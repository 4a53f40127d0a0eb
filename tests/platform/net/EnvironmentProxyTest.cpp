// The proxy the environment names for an address, by the rules libcurl's manual gives for its
// variables (CURLOPT_PROXY, CURLOPT_NOPROXY), and the proxy's address as a message shows it.
#include "platform/net/EnvironmentProxy.h"

#include <gtest/gtest.h>

#include <map>

using platform::EnvironmentProxy;

namespace {

TEST(EnvironmentProxyTest, TheVariablesNameTheProxyAsLibcurlReadsThem) {
    using Variables = std::map<std::string, std::string>;
    const std::string proxy = "http://proxy.example:3128";
    const struct {
        const char *name;
        Variables variables;
        const char *scheme;
        const char *host;
        // The variable that names the proxy; none when the address goes straight.
        const char *variable;
    } cases[] = {
        {"nothing set", {}, "http", "example.org", nullptr},
        {"the scheme's own", {{"http_proxy", proxy}}, "http", "example.org", "http_proxy"},
        // A CGI program's environment holds the request's Proxy header as HTTP_PROXY.
        {"never HTTP_PROXY", {{"HTTP_PROXY", proxy}}, "http", "example.org", nullptr},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", proxy}}, "https", "example.org", "HTTPS_PROXY"},
        {"lower case first",
         {{"https_proxy", proxy}, {"HTTPS_PROXY", proxy}},
         "https",
         "example.org",
         "https_proxy"},
        {"another scheme's is not this one's",
         {{"http_proxy", proxy}},
         "https",
         "example.org",
         nullptr},
        {"all_proxy after the scheme's",
         {{"all_proxy", proxy}, {"ALL_PROXY", proxy}},
         "https",
         "example.org",
         "all_proxy"},
        {"ALL_PROXY", {{"ALL_PROXY", proxy}}, "http", "example.org", "ALL_PROXY"},
        {"set but empty, as if not set",
         {{"http_proxy", ""}, {"all_proxy", proxy}},
         "http",
         "example.org",
         "all_proxy"},
        {"an empty no_proxy, as if not set",
         {{"http_proxy", proxy}, {"no_proxy", ""}, {"NO_PROXY", "example.org"}},
         "http",
         "example.org",
         nullptr},
        {"no_proxy *", {{"http_proxy", proxy}, {"no_proxy", "*"}}, "http", "example.org", nullptr},
        {"no_proxy naming the host",
         {{"http_proxy", proxy}, {"no_proxy", "example.org"}},
         "http",
         "example.org",
         nullptr},
        {"and a host under it",
         {{"http_proxy", proxy}, {"no_proxy", "example.org"}},
         "http",
         "www.example.org",
         nullptr},
        {"but not a name that ends alike",
         {{"http_proxy", proxy}, {"no_proxy", "example.org"}},
         "http",
         "notexample.org",
         "http_proxy"},
        {"a leading dot counting for nothing",
         {{"http_proxy", proxy}, {"no_proxy", ".example.org"}},
         "http",
         "example.org",
         nullptr},
        {"trailing dots counting for nothing",
         {{"http_proxy", proxy}, {"no_proxy", "example.org."}},
         "http",
         "www.example.org.",
         nullptr},
        {"in any case",
         {{"http_proxy", proxy}, {"no_proxy", "EXAMPLE.org"}},
         "http",
         "www.example.ORG",
         nullptr},
        {"NO_PROXY when no_proxy is not set",
         {{"http_proxy", proxy}, {"NO_PROXY", "example.org"}},
         "http",
         "example.org",
         nullptr},
        {"a list split by commas and blanks",
         {{"http_proxy", proxy}, {"no_proxy", "a.example, b.example c.example"}},
         "http",
         "c.example",
         nullptr},
        {"a network",
         {{"http_proxy", proxy}, {"no_proxy", "localhost,10.0.0.0/8"}},
         "http",
         "10.1.2.3",
         nullptr},
        {"outside the network",
         {{"http_proxy", proxy}, {"no_proxy", "localhost,10.0.0.0/8"}},
         "http",
         "11.1.2.3",
         "http_proxy"},
        {"an address",
         {{"http_proxy", proxy}, {"no_proxy", "127.0.0.1"}},
         "http",
         "127.0.0.1",
         nullptr},
        {"a network of more bits than an address has",
         {{"http_proxy", proxy}, {"no_proxy", "10.0.0.0/33"}},
         "http",
         "10.0.0.0",
         "http_proxy"},
        {"an IPv6 address", {{"http_proxy", proxy}, {"no_proxy", "::1"}}, "http", "[::1]", nullptr},
        {"an IPv6 network",
         {{"http_proxy", proxy}, {"no_proxy", "fd00::/8"}},
         "http",
         "[fd12::1]",
         nullptr},
        {"outside the IPv6 network",
         {{"http_proxy", proxy}, {"no_proxy", "fd00::/8"}},
         "http",
         "[fe80::1]",
         "http_proxy"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = [&c](const char *name) -> const char * {
            const auto found = c.variables.find(name);
            return found != c.variables.end() ? found->second.c_str() : nullptr;
        };
        const std::optional<EnvironmentProxy> found =
            platform::environmentProxyFor(c.scheme, c.host, read);
        if (c.variable == nullptr) {
            EXPECT_FALSE(found) << found->variable;
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->variable, c.variable);
            EXPECT_EQ(found->address, c.variables.at(c.variable));
        }
    }
}

TEST(EnvironmentProxyTest, AShownProxyLeavesItsCredentialsOut) {
    const struct {
        const char *address;
        const char *shown;
    } cases[] = {
        {"http://someone:secret@proxy.example:3128", "http://proxy.example:3128"},
        {"someone:secret@proxy.example:3128", "proxy.example:3128"},
        {"socks5h://someone@proxy.example", "socks5h://proxy.example"},
        {"http://proxy.example:3128", "http://proxy.example:3128"},
        // An @ in the path is no one's name.
        {"http://proxy.example/a@b", "http://proxy.example/a@b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ((EnvironmentProxy{c.address, "http_proxy"}.shown()), c.shown);
    }
}

} // namespace
