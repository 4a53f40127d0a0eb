// Where the addresses of a page may lead. The scope is the folder of the address the view was
// last asked to load (the manual's folder): links under it load in the view, whatever their
// spelling; http, https and mailto links leave for the desktop; any other link (a local file
// outside the scope, javascript:, ftp:) is not followed. A page loads resources only of its own
// kind: a page from the network only from the network (http, https), a local page only files
// under the scope, so that a page never reads the user's files. What is not followed or loaded
// is said with why, in a sentence for the person reading the manual.
#pragma once

#include "platform/web/NormalisedAddress.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

enum class LinkTarget { view, desktop, nowhere };

LinkTarget targetOfLink(std::string_view url, const std::optional<NormalisedAddress> &scope);

// Why a link targetOfLink sends nowhere is not followed: "/m/glossary.html lies outside the
// folder of these pages (/m/manual/): only the files in that folder open here."
std::string whyLinkIsNotFollowed(std::string_view url,
                                 const std::optional<NormalisedAddress> &scope);

// Why the page may not load the resource ("it lies outside the folder of these pages
// (/m/manual/)"); none when it may. page is the normalised address of the page that names it.
std::optional<std::string> resourceRefusal(const NormalisedAddress &page, std::string_view resource,
                                           const std::optional<NormalisedAddress> &scope);

} // namespace platform::web
