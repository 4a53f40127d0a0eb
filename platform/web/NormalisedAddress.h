// One form of an address for comparing addresses that are spelled differently but name the same
// page: "file:/m/a.html", "file:///m/a.html" and "FILE://localhost/m/./a.html" are one address,
// as are "http://Example.org:80/a%20b" and "http://example.org/a b". The form keeps the scheme
// and host in lower case, the port only when it is not the scheme's own, and the path
// percent-decoded with its dot segments removed; query and fragment take no part. libcurl's URL
// parser reads the address, so the form agrees with what the fetcher asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

struct NormalisedAddress {
    std::string scheme;
    // Host and, when it is not the scheme's default, ":port"; empty for files.
    std::string authority;
    std::string path;

    // Nothing for an address libcurl does not read as a hierarchical address of http, https or
    // file (mailto: and javascript: included), or whose decoded path holds a NUL. Its fragment
    // is not read, whatever it holds.
    static std::optional<NormalisedAddress> of(std::string_view url);

    // The folder the address lies in: its path up to and including the last "/".
    NormalisedAddress folder() const;
    // Whether the address lies in the folder or one below it (folder's path ends with "/").
    bool isUnder(const NormalisedAddress &folder) const;

    bool operator==(const NormalisedAddress &) const = default;
};

// Whether the two addresses name one document: the same normalised address and the same query,
// only their fragments (places in the document) differing. "file:///m/a.html" and
// "file:/m/a.html#end" do; "http://h/a?x" and "http://h/a?y" do not.
bool isSameDocument(std::string_view first, std::string_view second);

// The scheme of any address in lower case ("mailto", "javascript"); empty when there is none.
std::string schemeOf(std::string_view url);

} // namespace platform::web
