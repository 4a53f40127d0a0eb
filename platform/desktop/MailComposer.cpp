// The arguments are xdg-email's: "--utf8", "--subject" text, "--body" text, "--attach" file,
// then the recipients. Each text is one argument, whatever it holds.
#include "platform/desktop/MailComposer.h"

#include "platform/desktop/HtmlPlainText.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"

#include <algorithm>

namespace platform {
namespace {

// The name must be one entry in the folder: not empty, not "." or "..", and without slash or NUL.
// The two-character view makes the NUL count, so the joined path neither leaves the folder nor
// ends early.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

std::filesystem::path MailComposer::attachmentFolderForApplication(std::string_view name) {
    return cacheHome() / std::string(name);
}

bool MailComposer::canSendMail() {
    return ProcessLauncher::isOnPath("xdg-email");
}

void MailComposer::compose(const MailMessage &message, ProcessLauncher::Completion completion) {
    // Logs the reason and completes with false. `completion` is captured by reference, and every
    // use is followed by a return, so it is consumed once.
    const auto refuse = [&](const char *why) {
        systemLog(LogLevel::warning, "mail not handed over: %s", why);
        _launcher.fail(std::move(completion));
    };
    // Checked before anything is written, so a refused mail leaves no attachment file behind.
    if (std::any_of(message.recipients.begin(), message.recipients.end(),
                    [](const std::string &recipient) { return recipient.starts_with('-'); })) {
        return refuse("a recipient looks like an option");
    }
    std::vector<std::string> arguments = {"xdg-email", "--utf8"};
    // An empty subject or body is left out rather than passed as an empty argument.
    if (!message.subject.empty()) {
        arguments.insert(arguments.end(), {"--subject", message.subject});
    }
    // The attachment keeps its bytes as they are, HTML or not.
    const std::string body = message.bodyIsHtml ? plainTextOfHtml(message.body) : message.body;
    // The HTML conversion can leave an empty text, and then no --body is passed either.
    if (!body.empty()) {
        arguments.insert(arguments.end(), {"--body", body});
    }
    if (message.attachment) {
        if (!isPlainFileName(message.attachment->fileName)) {
            return refuse("the attachment's name is not one file name");
        }
        const std::filesystem::path file = _attachmentFolder / message.attachment->fileName;
        const std::string_view bytes(
            reinterpret_cast<const char *>(message.attachment->bytes.data()),
            message.attachment->bytes.size());
        // Made with mode 0700 when missing; the file gets 0600.
        if (std::string error; !replaceFileAtomically(file, bytes, error)) {
            systemLog(LogLevel::warning, "%s", error.c_str());
            return refuse("the attachment could not be written");
        }
        arguments.insert(arguments.end(), {"--attach", file.string()});
    }
    // Recipients come after every option, and none starts with "-", so xdg-email cannot read one
    // as an option.
    arguments.insert(arguments.end(), message.recipients.begin(), message.recipients.end());
    _launcher.launch(arguments, std::move(completion));
}

} // namespace platform
