// A file's new contents written piece by piece into a new file beside it, which replaces the file
// only when it is complete: the pieces are flushed to disk and the new file renamed over the old
// one, so that readers see the old file or the whole new one. The new file is made exclusively
// (never an existing file or a link's target), and the rename replaces a link at the file's path
// rather than following it. A replacement that is not committed leaves no trace.
#pragma once

#include "platform/Outcome.h"
#include "platform/foundation/FileDescriptor.h"

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace platform {

class FileReplacement {
public:
    // Makes the new file in the file's folder, which must exist: mode 0600 unless told
    // otherwise (the process's umask applies).
    static Outcome<FileReplacement> begin(const std::filesystem::path &file, mode_t mode = 0600);

    FileReplacement(FileReplacement &&other) noexcept;
    FileReplacement &operator=(FileReplacement &&) = delete;
    // Removes the new file unless it was committed.
    ~FileReplacement();

    Outcome<void> write(std::string_view bytes);
    // Flushes the new file, renames it over the file and flushes the folder. On failure the new
    // file is removed and the old one left as it was.
    Outcome<void> commit();

    const std::filesystem::path &temporaryPath() const { return _temporary; }

private:
    FileReplacement(std::filesystem::path file, std::filesystem::path temporary,
                    FileDescriptor descriptor);
    void discard();

    std::filesystem::path _file;
    std::filesystem::path _temporary;
    FileDescriptor _descriptor;
};

} // namespace platform
