// A folder for an application's temporary files that no other user can read, write or replace:
// "$XDG_RUNTIME_DIR/<application>" when the runtime folder is usable, else a new folder made by
// mkdtemp under $TMPDIR (or /tmp). Either way it has mode 0700 and belongs to the user; a folder
// that exists with another owner, other permissions or as a link is never used.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class PrivateTemporaryFolder {
public:
    // The process's folder for the application, made on the first call and kept for later ones.
    static Outcome<std::filesystem::path> forApplication(const std::string &applicationName);

    // Makes or checks the folder now, from the given runtime folder (nothing: unset) and
    // temporary folder, without keeping it.
    static Outcome<std::filesystem::path>
    make(const std::optional<std::filesystem::path> &runtimeFolder,
         const std::filesystem::path &temporaryFolder, const std::string &applicationName);

    // $XDG_RUNTIME_DIR when it is an absolute path.
    static std::optional<std::filesystem::path> runtimeFolderFromEnvironment();
    // $TMPDIR when it is an absolute path, else /tmp.
    static std::filesystem::path temporaryFolderFromEnvironment();
};

} // namespace platform
