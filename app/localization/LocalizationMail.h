// What the sections screen sends and deletes, apart from its views: the mail to the maker with a
// ZIP archive of every user file of the current language, and the removal of all user tables.
#pragma once

#include "app/localization/SLLocalization.h"
#include "app/resources/BundleNames.h"
#include "platform/desktop/MailComposer.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Bundle;
class NotificationCenter;
} // namespace platform

class LocalizationMail {
public:
    // The bundle setting that holds the address the user's translations are mailed to.
    static constexpr const char *recipientSetting = BundleNames::Setting::supportMail;

    // The archive goes to archiveFolder; the application's name and the recipient come from the
    // main bundle's settings (none without a bundle).
    LocalizationMail(SLLocalization &localization, const platform::Bundle *mainBundle,
                     platform::NotificationCenter &center, std::filesystem::path archiveFolder);

    // "Localization for <application name> (<first preferred language, else en>)".
    static std::string subject(const std::string &applicationName,
                               const std::vector<std::string> &preferredLanguages);
    // The body that thanks the user, naming the subject in lower case.
    static std::string body(const std::string &subject);
    // "<local date and time> UserLocalization.zip": two sends in one second share it.
    static std::string archiveName(std::time_t now);

    // The mail with the archive of the user files that exist, written at archiveFolder under
    // archiveName(now). Nothing, with one line in the system log, when the archive cannot be
    // written (a full disk: said on standard error too, with the archive and the cause) or read
    // back: then nothing may be handed off.
    std::optional<platform::MailMessage> prepare(std::time_t now) const;

    // Removes every section's user table and file, then asks for a cold start.
    void deleteAll();

private:
    SLLocalization &_localization;
    const platform::Bundle *_mainBundle;
    platform::NotificationCenter &_center;
    std::filesystem::path _archiveFolder;
};
