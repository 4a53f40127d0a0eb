// The choice of whether Mesa may keep its shader cache on disk, and setting it for the process.
#include "platform/gl/MesaShaderCache.h"

#include "platform/log/SystemLog.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr const char *cacheFolderName = "mesa_shader_cache";

} // namespace

ShaderCacheChoice chooseShaderCache(
    const std::function<const char *(const char *)> &environment,
    const std::function<std::string()> &accountHome,
    const std::function<std::optional<std::uint64_t>(const std::filesystem::path &)> &freeBytes) {
    ShaderCacheChoice choice;
    if (environment("MESA_SHADER_CACHE_DISABLE") != nullptr ||
        environment("MESA_GLSL_CACHE_DISABLE") != nullptr) {
        return choice;
    }
    const char *base = environment("MESA_SHADER_CACHE_DIR");
    if (base == nullptr) {
        base = environment("MESA_GLSL_CACHE_DIR");
    }
    if (base == nullptr) {
        base = environment("XDG_CACHE_HOME");
    }
    std::filesystem::path folder;
    if (base != nullptr) {
        if (base[0] == '\0') {
            return choice; // Mesa cannot make a folder of an empty name, and keeps no cache.
        }
        folder = std::filesystem::path(base) / cacheFolderName;
    } else {
        const std::string home = accountHome();
        if (home.empty()) {
            return choice;
        }
        folder = std::filesystem::path(home) / ".cache" / cacheFolderName;
    }
    choice.folder = folder;
    choice.freeBytes = freeBytes(folder);
    // Where the free space cannot be told, Mesa is left to try, as it would be without this.
    choice.turnOff = choice.freeBytes && *choice.freeBytes < shaderCacheRoomNeeded;
    return choice;
}

std::optional<std::uint64_t> freeBytesForFolder(const std::filesystem::path &folder) {
    std::filesystem::path existing = folder.empty() ? "." : folder;
    for (;;) {
        struct statvfs space;
        if (::statvfs(existing.c_str(), &space) == 0) {
            return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        }
        // Mesa makes the folders that are missing; they will be on their parent's file system.
        if (errno != ENOENT) {
            return std::nullopt;
        }
        std::filesystem::path parent = existing.parent_path();
        if (parent.empty()) {
            parent = "."; // above a relative name's first folder
        }
        if (parent == existing) {
            return std::nullopt;
        }
        existing = std::move(parent);
    }
}

namespace {

// Mesa takes the home folder from the password database, not from $HOME.
std::string accountHomeFolder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return {};
    }
    return found->pw_dir;
}

} // namespace

void keepShaderCacheOffFullDisk() {
    static bool decided = false;
    if (std::exchange(decided, true)) {
        return;
    }
    const ShaderCacheChoice choice = chooseShaderCache(
        [](const char *name) { return std::getenv(name); }, accountHomeFolder, freeBytesForFolder);
    if (!choice.turnOff) {
        return;
    }
    // Made once, on the main thread before Mesa starts: glibc keeps the array it replaces, so a
    // thread reading a variable meanwhile reads the old array or the new one.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    systemLog(LogLevel::warning,
              "the file system of %s has %llu KiB free; Mesa's shader cache is off for this run",
              choice.folder.c_str(), static_cast<unsigned long long>(*choice.freeBytes / 1024));
}

} // namespace platform
