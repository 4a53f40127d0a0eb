// XDG base directories, with the home directory from the password database when $HOME is unset.
#include "platform/foundation/XdgDirectories.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// $HOME when set and not empty; else the home directory the password database gives the real user,
// read into a 16384-byte buffer; "/" when neither gives one (no entry, or an error such as an
// entry too large for the buffer).
std::filesystem::path homeDirectory() {
    if (const char *home = std::getenv("HOME"); home && *home) {
        return home;
    }
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path baseDirectory(const char *variable, const char *fallbackUnderHome) {
    if (const char *value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        // A relative value counts as unset, so XDG_CACHE_HOME=cache gives ~/.cache, not a folder
        // under the working directory.
        if (path.is_absolute()) {
            return path;
        }
    }
    return homeDirectory() / fallbackUnderHome;
}

} // namespace

// Each home falls back to its folder under homeDirectory(), e.g. HOME=/home/u with no
// XDG_CONFIG_HOME gives /home/u/.config.
std::filesystem::path configHome() {
    return baseDirectory("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path stateHome() {
    return baseDirectory("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path cacheHome() {
    return baseDirectory("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path dataHome() {
    return baseDirectory("XDG_DATA_HOME", ".local/share");
}

} // namespace platform
