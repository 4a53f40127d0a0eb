// xdg-open takes exactly one argument.
#include "platform/desktop/UrlOpener.h"

#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool UrlOpener::isDesktopAddress(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme(address.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

void UrlOpener::open(const std::string &address, ProcessLauncher::Completion completion) {
    if (!isDesktopAddress(address)) {
        systemLog(LogLevel::warning, "not handed to the desktop: %s", address.c_str());
        _launcher.fail(std::move(completion));
        return;
    }
    // The address goes as a single argv entry, and its allowed scheme means it cannot start with
    // "-".
    _launcher.launch({"xdg-open", address}, std::move(completion));
}

} // namespace platform
