// Hands an address (a web page, the store page, a mail address) to the desktop's program for it
// through xdg-open. Only http, https and mailto addresses go: xdg-open would run whatever
// program claims any other scheme, or open a local file.
#pragma once

#include "platform/desktop/ProcessLauncher.h"

#include <string>
#include <string_view>

namespace platform {

class UrlOpener {
public:
    explicit UrlOpener(ProcessLauncher &launcher) : _launcher(launcher) {}

    // Whether the address is one the desktop may get: http, https or mailto, in any case.
    static bool isDesktopAddress(std::string_view address);

    // Completes with true when xdg-open handed the address over. An address that is not a
    // desktop address completes with false and starts nothing.
    void open(const std::string &address, ProcessLauncher::Completion completion);

private:
    ProcessLauncher &_launcher;
};

} // namespace platform
