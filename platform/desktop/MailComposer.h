// Hands a mail to the desktop's mail program through xdg-email: recipients, subject, body and
// at most one attachment, which is first written to a file of its own under
// $XDG_CACHE_HOME/<application>/. The user finishes and sends the mail there.
#pragma once

#include "platform/desktop/ProcessLauncher.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MailAttachment {
    std::string fileName; // one plain file name, such as "2026-12-12 UserLocalization.zip"
    std::vector<std::uint8_t> bytes;
};

struct MailMessage {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
    // xdg-email takes only plain text: an HTML body is handed over as its readable text
    // (plainTextOfHtml).
    bool bodyIsHtml = false;
    std::optional<MailAttachment> attachment;
};

class MailComposer {
public:
    MailComposer(ProcessLauncher &launcher, std::filesystem::path attachmentFolder)
        : _launcher(launcher), _attachmentFolder(std::move(attachmentFolder)) {}

    // $XDG_CACHE_HOME/<application>
    static std::filesystem::path attachmentFolderForApplication(std::string_view applicationName);
    // Whether xdg-email is on PATH.
    static bool canSendMail();

    // Completes with true when xdg-email handed the mail over. A recipient that could be read as
    // an option (leading "-"), an attachment name that is not one plain file name or an
    // attachment that cannot be written completes with false and starts nothing.
    void compose(const MailMessage &message, ProcessLauncher::Completion completion);

private:
    ProcessLauncher &_launcher;
    std::filesystem::path _attachmentFolder;
};

} // namespace platform
