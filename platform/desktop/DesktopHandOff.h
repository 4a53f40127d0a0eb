// The process's hand-offs to the desktop for screens that only fire them: one launcher for the
// whole process, whose completions run on the main run loop (and are dropped while there is
// none), and one gate, so that one hand-off runs at a time. Called on the main thread.
#pragma once

#include "platform/desktop/HandOffGate.h"
#include "platform/desktop/MailComposer.h"

#include <string>

namespace platform {

// The gate both hand-offs pass: the shell tells it how to show that one runs.
HandOffGate &desktopHandOffGate();

// Opens the address with xdg-open; a refusal or failure is logged once. While another hand-off
// runs, nothing is started and the completion never runs.
void openOnDesktop(const std::string &address, ProcessLauncher::Completion completion = {});
// Hands the mail to xdg-email, attachments under the main bundle's cache folder; one at a time,
// as openOnDesktop.
void mailOnDesktop(const MailMessage &message, ProcessLauncher::Completion completion);

} // namespace platform
