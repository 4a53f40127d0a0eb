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

void openOnDesktop(const std::string &address, ProcessLauncher::Completion completion) {
    static UrlOpener *const opener = new UrlOpener(launcher());
    // The launcher or the opener has logged a failure already.
    opener->open(address, [completion = std::move(completion)](bool succeeded) {
        if (completion) {
            completion(succeeded);
        }
    });
}

void mailOnDesktop(const MailMessage &message, ProcessLauncher::Completion completion) {
    static MailComposer *const composer = new MailComposer(
        launcher(), MailComposer::attachmentFolderForApplication(Bundle::mainIdentifier()));
    composer->compose(message, std::move(completion));
}

} // namespace platform
