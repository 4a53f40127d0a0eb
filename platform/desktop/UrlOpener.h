// Hands an address (a web page, the store page, a file) to the desktop's program for it through
// xdg-open.
#pragma once

#include "platform/desktop/ProcessLauncher.h"

#include <string>

namespace platform {

class UrlOpener {
public:
    explicit UrlOpener(ProcessLauncher &launcher) : _launcher(launcher) {}

    // Completes with true when xdg-open handed the address over. An address that xdg-open could
    // read as an option (leading "-") or that is empty completes with false.
    void open(const std::string &address, ProcessLauncher::Completion completion);

private:
    ProcessLauncher &_launcher;
};

} // namespace platform
