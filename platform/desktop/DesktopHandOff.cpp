// One launcher and its composers for the process, made on first use and never destroyed: a
// hand-off may still be running when the program ends.
#include "platform/desktop/DesktopHandOff.h"

#include "platform/bundle/Bundle.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

ProcessLauncher &launcher() {
    static ProcessLauncher *const shared = new ProcessLauncher(
        [](std::function<void()> block) { RunLoop::postToMain(std::move(block)); });
    return *shared;
}

} // namespace

HandOffGate &desktopHandOffGate() {
    static HandOffGate *const gate = new HandOffGate;
    return *gate;
}

void openOnDesktop(const std::string &address, ProcessLauncher::Completion completion) {
    static UrlOpener *const opener = new UrlOpener(launcher());
    // The launcher or the opener has logged a failure already.
    if (auto admitted = desktopHandOffGate().admit(std::move(completion))) {
        opener->open(address, std::move(*admitted));
    }
}

void mailOnDesktop(const MailMessage &message, ProcessLauncher::Completion completion) {
    static MailComposer *const composer = new MailComposer(
        launcher(), MailComposer::attachmentFolderForApplication(Bundle::mainIdentifier()));
    if (auto admitted = desktopHandOffGate().admit(std::move(completion))) {
        composer->compose(message, std::move(*admitted));
    }
}

} // namespace platform
