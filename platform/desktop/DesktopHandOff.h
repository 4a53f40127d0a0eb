// The process's hand-offs to the desktop for screens that only fire them: one launcher for the
// whole process, whose completions run on the main run loop (and are dropped while there is
// none).
#pragma once

#include "platform/desktop/MailComposer.h"

#include <string>

namespace platform {

// Opens the address with xdg-open; a refusal or failure is logged once.
void openOnDesktop(const std::string &address, ProcessLauncher::Completion completion = {});
// Hands the mail to xdg-email, attachments under the main bundle's cache folder.
void mailOnDesktop(const MailMessage &message, ProcessLauncher::Completion completion);

} // namespace platform
