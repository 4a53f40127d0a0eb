// Where the addresses of a page may lead. The scope is the folder of the address the view was
// last asked to load (the manual's folder): links under it load in the view, whatever their
// spelling; other links leave for the desktop when it may have them. A page loads resources only
// of its own kind: a page from the network only from the network (http, https), a local page
// only files under the scope, so that a page never reads the user's files.
#pragma once

#include "platform/web/NormalisedAddress.h"

#include <optional>
#include <string_view>

namespace platform::web {

enum class LinkTarget { view, desktop, nowhere };

LinkTarget targetOfLink(std::string_view url, const std::optional<NormalisedAddress> &scope);

// page is the normalised address of the page that names the resource.
bool mayLoadResource(const NormalisedAddress &page, std::string_view resource,
                     const std::optional<NormalisedAddress> &scope);

} // namespace platform::web
