// The mail of the user's translations and their removal.
#include "app/localization/LocalizationMail.h"

#include "app/resources/BundleNames.h"
#include "platform/archive/ZipArchive.h"
#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

// mainBundle may be null; then the mail has no recipient and an empty application name.
LocalizationMail::LocalizationMail(SLLocalization &localization, const platform::Bundle *mainBundle,
                                   platform::NotificationCenter &center,
                                   std::filesystem::path archiveFolder)
    : _localization(localization), _mainBundle(mainBundle), _center(center),
      _archiveFolder(std::move(archiveFolder)) {}

std::string LocalizationMail::subject(const std::string &applicationName,
                                      const std::vector<std::string> &preferredLanguages) {
    // The user's language as it stands; English, as for the user files, when none is set.
    const std::string language = preferredLanguages.empty() ? "en" : preferredLanguages.front();
    return "Localization for " + applicationName + " (" + language + ")";
}

std::string LocalizationMail::body(const std::string &subject) {
    std::string lowered = subject;
    // The subject is lowered one byte at a time with std::tolower, so only characters the current
    // locale maps in single bytes change.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char character) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    });
    // Lines are separated by CRLF, the line break that mail text uses.
    return "Hi Dovrin,\r\n\r\nattached is the " + lowered +
           ".\r\n\r\nDear customer: we do thank you for your help! We will give you credits in "
           "an about page if you want.";
}

std::string LocalizationMail::archiveName(std::time_t now) {
    std::tm local{};
    // localtime_r fills a local struct instead of the shared buffer std::localtime uses, so
    // concurrent calls do not overwrite each other's result.
    localtime_r(&now, &local);
    char date[32];
    // The format gives 19 characters, which fit the 32-byte buffer.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(date) + " UserLocalization.zip";
}

std::optional<platform::MailMessage> LocalizationMail::prepare(std::time_t now) const {
    platform::MailMessage message;
    if (_mainBundle) {
        // The recipient is added only when the bundle has the setting; otherwise the list stays
        // empty.
        if (std::optional<std::string> recipient = _mainBundle->infoString(recipientSetting)) {
            message.recipients.push_back(*recipient);
        }
    }
    const std::string applicationName =
        _mainBundle ? _mainBundle->infoString(BundleNames::Setting::applicationName).value_or("")
                    : "";
    message.subject = subject(applicationName, platform::preferredLanguages());
    message.body = body(message.subject);

    std::vector<std::filesystem::path> userFiles;
    // One path per section, built for the current preferred language, whether or not that section
    // has a file.
    for (const std::string &section : _localization.localizationSections()) {
        userFiles.push_back(_localization.userLocalizationPathForSection(section));
    }
    const std::string name = archiveName(now);
    const std::filesystem::path archive = _archiveFolder / name;
    // The archive is written to disk first and then read back; the attachment carries the bytes,
    // so the file is not needed after prepare returns.
    if (platform::Outcome<void> written = platform::writeZipArchive(archive, userFiles); !written) {
        // Nothing opens for the user, who learns why wherever stderr goes.
        platform::systemLogAndStandardError(platform::LogLevel::error,
                                            "localization archive %s not written: %s",
                                            archive.c_str(), written.error().c_str());
        return std::nullopt;
    }
    std::ifstream input(archive, std::ios::binary);
    // The whole archive is read into memory with stream iterators, which keep every byte including
    // newlines since the stream is binary.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(input)),
                                    std::istreambuf_iterator<char>());
    // A file that could not be opened or reads back empty counts as unread, so no mail without an
    // archive is handed off.
    if (!input.is_open() || bytes.empty()) {
        platform::systemLog(platform::LogLevel::error, "localization archive %s not read",
                            archive.c_str());
        return std::nullopt;
    }
    // The attachment is named as the archive file, with the local time of the call.
    message.attachment = platform::MailAttachment{name, std::move(bytes)};
    return message;
}

void LocalizationMail::deleteAll() {
    // Each section is removed through SLLocalization, which empties its table, removes its file
    // and posts its own change notice.
    for (const std::string &section : _localization.localizationSections()) {
        _localization.removeUserLocalizationForSection(section);
    }
    // One cold-start notice after all sections, not one per section.
    _center.post({SLLocalization::enableColdStartNotification, {}, {}});
}
