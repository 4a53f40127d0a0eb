// xdg-open takes exactly one argument.
#include "platform/desktop/UrlOpener.h"

namespace platform {

void UrlOpener::open(const std::string &address, ProcessLauncher::Completion completion) {
    if (address.empty() || address.starts_with('-')) {
        _launcher.fail(std::move(completion));
        return;
    }
    _launcher.launch({"xdg-open", address}, std::move(completion));
}

} // namespace platform
