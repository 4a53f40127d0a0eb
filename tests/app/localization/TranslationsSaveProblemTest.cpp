// The alert's cause for each failure of a save of the user's translations, over folders made as
// the failure finds them: the place it names is the one the user must mend.
#include "app/localization/TranslationsSaveProblem.h"

#include "app/resources/BundleNames.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Text = BundleNames::Text;

TEST(TranslationsSaveProblemTest, NamesTheCauseAndThePlaceToMend) {
    struct Case {
        const char *what;
        int errorNumber;
        // Makes the folders as the failure found them, under the data folder.
        std::function<void(const fs::path &data)> prepare;
        const char *textKey;
        const char *place;
    };
    const auto documentsFolder = [](const fs::path &data) {
        fs::create_directories(data / "Documents");
    };
    const Case cases[] = {
        {"a full disk", ENOSPC, documentsFolder, Text::translationsDiskFull, ""},
        {"a quota used up", EDQUOT, documentsFolder, Text::translationsDiskFull, ""},
        {"a read-only file system", EROFS, documentsFolder, Text::translationsFolderReadOnly,
         "Documents"},
        // The documents folder could not be made: the folder above it refused.
        {"a folder that refuses a new entry", EACCES,
         [](const fs::path &data) { fs::create_directories(data); },
         Text::translationsFolderReadOnly, "data"},
        {"a file where the documents folder goes", ENOTDIR,
         [](const fs::path &data) {
             fs::create_directories(data);
             std::ofstream(data / "Documents") << "in the way";
         },
         Text::translationsFolderIsAFile, "Documents"},
        {"a file further up", ENOTDIR, [](const fs::path &data) { std::ofstream(data) << "x"; },
         Text::translationsFolderIsAFile, "data"},
        {"a folder where the file goes", EISDIR,
         [](const fs::path &data) { fs::create_directories(data / "Documents/user_en_T.plist"); },
         Text::translationsFileIsAFolder, "user_en_T.plist"},
        // Left to the system's words in the failure's message.
        {"an input/output error", EIO, documentsFolder, nullptr, ""},
        {"no call's error", 0, documentsFolder, nullptr, ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const testsupport::TemporaryFolder folder;
        const fs::path data = folder.path() / "data";
        row.prepare(data);
        const TranslationsSaveProblem problem = TranslationsSaveProblem::of(
            platform::Failure{"cannot write", row.errorNumber}, data / "Documents/user_en_T.plist");
        // By their words: one literal may lie at two addresses, one for each file that names it.
        const auto words = [](const char *key) {
            return key ? std::optional<std::string>(key) : std::nullopt;
        };
        EXPECT_EQ(words(problem.textKey), words(row.textKey));
        EXPECT_EQ(problem.place, row.place);
    }
}

} // namespace
