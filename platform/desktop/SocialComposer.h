// Posting to social services. This desktop has no such service, so the platform's composer
// answers unavailable; the interface lets the shell's tests answer otherwise.
#pragma once

#include <string_view>

namespace platform {

class SocialComposer {
public:
    virtual ~SocialComposer() = default;
    // Whether the service (such as "facebook" or "twitter") can take a post here.
    virtual bool isAvailable(std::string_view service) const = 0;
};

class UnavailableSocialComposer final : public SocialComposer {
public:
    bool isAvailable(std::string_view) const override { return false; }
};

} // namespace platform
