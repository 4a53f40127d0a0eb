// The rules over normalised addresses.
#include "platform/web/WebLoadPolicy.h"

#include "platform/desktop/UrlOpener.h"

namespace platform::web {
namespace {

// Only these two schemes count as the network: a page or scope with any other scheme, file
// included, falls to the local rules.
bool isNetwork(const NormalisedAddress &address) {
    return address.scheme == "http" || address.scheme == "https";
}

} // namespace

// A link loads in the view only when it parses and lies under a scope, so with no scope nothing
// loads in the view. Anything else is sent to the desktop when UrlOpener accepts its raw text, and
// otherwise goes nowhere.
LinkTarget targetOfLink(std::string_view url, const std::optional<NormalisedAddress> &scope) {
    if (const std::optional<NormalisedAddress> address = NormalisedAddress::of(url);
        address && scope && address->isUnder(*scope)) {
        return LinkTarget::view;
    }
    return UrlOpener::isDesktopAddress(url) ? LinkTarget::desktop : LinkTarget::nowhere;
}

std::string whyLinkIsNotFollowed(std::string_view url,
                                 const std::optional<NormalisedAddress> &scope) {
    const std::optional<NormalisedAddress> address = NormalisedAddress::of(url);
    // Tested before the folder sentence, so a file link from a network page is refused as a local
    // file even if its path would fit the scope's.
    if (address && address->scheme == "file" && scope && isNetwork(*scope)) {
        return "A page from the network opens no local file (" + std::string(url) + ").";
    }
    // Reached for a file link whose scope is not http or https, such as a file scope.
    if (address && address->scheme == "file" && scope) {
        return address->path + " lies outside the folder of these pages (" + scope->path +
               "): only the files in that folder open here.";
    }
    // The remaining cases: an address that does not parse, no scope, or a scheme other than file.
    return std::string(url) + " is not followed: only the pages of this folder open here, and "
                              "only http, https and mailto addresses go to the desktop.";
}

std::optional<std::string> resourceRefusal(const NormalisedAddress &page, std::string_view resource,
                                           const std::optional<NormalisedAddress> &scope) {
    const std::optional<NormalisedAddress> address = NormalisedAddress::of(resource);
    if (!address) {
        return "it is no address of http, https or a file";
    }
    // A network page may load any http or https resource; the scope is not consulted at all.
    if (isNetwork(page)) {
        return isNetwork(*address)
                   ? std::nullopt
                   : std::optional<std::string>("a page from the network loads only http and https "
                                                "addresses");
    }
    // A local page needs a file scope; without one every resource is refused.
    if (page.scheme != "file" || !scope || scope->scheme != "file") {
        return "a local page loads only local files";
    }
    if (address->scheme != "file") {
        return "a local page loads only the files in its folder (" + scope->path + ")";
    }
    if (!address->isUnder(*scope)) {
        return "it lies outside the folder of these pages (" + scope->path + ")";
    }
    return std::nullopt;
}

} // namespace platform::web
