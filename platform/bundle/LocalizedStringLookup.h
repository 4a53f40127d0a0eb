// The one seam through which every string lookup of every bundle passes, so that the shell can
// lay the user's own translations over the bundles' tables. The installed lookup decides; it
// reaches the bundle's own tables through Bundle::bundleLocalizedString.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class Bundle;

class LocalizedStringLookup {
public:
    virtual ~LocalizedStringLookup() = default;

    // The text for the key (see Bundle::localizedString); called on any thread.
    virtual std::string localizedString(const Bundle &bundle, std::string_view key,
                                        std::string_view value, std::string_view table) const = 0;
};

} // namespace platform
