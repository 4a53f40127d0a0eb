// The causes of a failed save of the user's translations that the alert names in its own words.
#include "app/localization/TranslationsSaveProblem.h"

#include "app/resources/BundleNames.h"

#include <cerrno>
#include <system_error>

namespace {

// The first thing on the way to the folder (from the top) that is there but is no folder.
std::filesystem::path firstNonFolderOnTheWay(const std::filesystem::path &folder) {
    std::filesystem::path partial;
    for (const auto &part : folder) {
        partial /= part;
        std::error_code unknown;
        const std::filesystem::file_status status = std::filesystem::status(partial, unknown);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
            return partial;
        }
    }
    return folder;
}

// The folder that refused a new entry: the deepest one on the way that is there.
std::filesystem::path deepestFolderThere(std::filesystem::path folder) {
    std::error_code unknown;
    while (folder.has_relative_path() && !std::filesystem::is_directory(folder, unknown)) {
        folder = folder.parent_path();
    }
    return folder;
}

} // namespace

TranslationsSaveProblem TranslationsSaveProblem::of(const platform::Failure &failure,
                                                    const std::filesystem::path &file) {
    using Text = BundleNames::Text;
    switch (failure.errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return {Text::translationsDiskFull, {}};
    case EACCES:
    case EPERM:
    case EROFS:
        return {Text::translationsFolderReadOnly,
                deepestFolderThere(file.parent_path()).filename().string()};
    case ENOTDIR:
        return {Text::translationsFolderIsAFile,
                firstNonFolderOnTheWay(file.parent_path()).filename().string()};
    case EISDIR:
        return {Text::translationsFileIsAFolder, file.filename().string()};
    default:
        return {nullptr, {}};
    }
}
