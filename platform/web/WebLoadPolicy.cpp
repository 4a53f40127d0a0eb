// The rules over normalised addresses.
#include "platform/web/WebLoadPolicy.h"

#include "platform/desktop/UrlOpener.h"

namespace platform::web {
namespace {

bool isNetwork(const NormalisedAddress &address) {
    return address.scheme == "http" || address.scheme == "https";
}

} // namespace

LinkTarget targetOfLink(std::string_view url, const std::optional<NormalisedAddress> &scope) {
    if (const std::optional<NormalisedAddress> address = NormalisedAddress::of(url);
        address && scope && address->isUnder(*scope)) {
        return LinkTarget::view;
    }
    return UrlOpener::isDesktopAddress(url) ? LinkTarget::desktop : LinkTarget::nowhere;
}

bool mayLoadResource(const NormalisedAddress &page, std::string_view resource,
                     const std::optional<NormalisedAddress> &scope) {
    const std::optional<NormalisedAddress> address = NormalisedAddress::of(resource);
    if (!address) {
        return false;
    }
    if (isNetwork(page)) {
        return isNetwork(*address);
    }
    return page.scheme == "file" && scope && scope->scheme == "file" && address->isUnder(*scope);
}

} // namespace platform::web
