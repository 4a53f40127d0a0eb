// Bundles on disk: Info.plist read with libplist, resources looked up by exact name inside the
// bundle folder only and opened beneath the folder's descriptor.
#include "platform/bundle/Bundle.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/log/SystemLog.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace platform {

struct Bundle::Settings {
    PropertyList info;
};

namespace {

std::mutex mainBundleMutex;
std::optional<std::filesystem::path> chosenMainDirectory;

std::filesystem::path executableFolder() {
    std::error_code code;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::filesystem::path() : executable.parent_path();
}

// Whether the path lies inside the folder, both canonical.
bool isInside(const std::filesystem::path &path, const std::filesystem::path &folder) {
    auto pathPart = path.begin();
    for (const auto &folderPart : folder) {
        if (pathPart == path.end() || *pathPart != folderPart) {
            return false;
        }
        ++pathPart;
    }
    return pathPart != path.end();
}

// A name that stays one entry of the folder it is looked up in.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

constexpr int resourceOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

int openWithKernelResolution(int folder, const std::string &path) {
    open_how how{};
    how.flags = resourceOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long descriptor;
    do {
        descriptor = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
    } while (descriptor < 0 && errno == EINTR);
    return static_cast<int>(descriptor);
}

// One component at a time, none of them followed if it is a link, none of them "." or "..".
int openByWalk(int folder, std::string_view path) {
    FileDescriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) {
        return -1;
    }
    for (;;) {
        const size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        if (part.empty() || part == "." || part == "..") {
            errno = EXDEV;
            return -1;
        }
        if (slash == std::string_view::npos) {
            int descriptor;
            do {
                descriptor = ::openat(current.get(), part.c_str(), resourceOpenFlags | O_NOFOLLOW);
            } while (descriptor < 0 && errno == EINTR);
            return descriptor;
        }
        FileDescriptor next(
            ::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            return -1;
        }
        std::swap(current, next);
        path.remove_prefix(slash + 1);
    }
}

} // namespace

int openBeneath(int folder, std::string_view relativePath, BeneathResolution resolution) {
    if (relativePath.find('\0') != std::string_view::npos) {
        errno = EINVAL;
        return -1;
    }
    int opened = -1;
    if (resolution == BeneathResolution::kernel) {
        opened = openWithKernelResolution(folder, std::string(relativePath));
        // Kernels before 5.6 and some sandboxes do not have openat2.
        if (opened < 0 && (errno == ENOSYS || errno == EPERM)) {
            opened = openByWalk(folder, relativePath);
        }
    } else {
        opened = openByWalk(folder, relativePath);
    }
    FileDescriptor descriptor(opened);
    if (!descriptor.valid()) {
        return -1;
    }
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0) {
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the caller gets an ordinary descriptor.
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return descriptor.release();
}

Bundle::Bundle(std::filesystem::path directory)
    : _directory(std::move(directory)),
      _directoryDescriptor(::open(_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      _settings(std::make_unique<Settings>()) {
    const std::filesystem::path infoFile = _directory / "Info.plist";
    PropertyListReading reading = readPropertyListDictionary(infoFile);
    if (reading.outcome == PropertyListReading::Outcome::read) {
        _settings->info = std::move(reading.root);
    } else {
        systemLog(
            LogLevel::warning, "bundle settings %s not read (%s); using none", infoFile.c_str(),
            reading.outcome == PropertyListReading::Outcome::missing ? "missing"
                                                                     : reading.problem.c_str());
    }
}

Bundle::~Bundle() {
    if (_directoryDescriptor >= 0) {
        ::close(_directoryDescriptor);
    }
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
    if (!_settings->info) {
        return std::nullopt;
    }
    plist_t node = plist_dict_get_item(_settings->info.get(), std::string(key).c_str());
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    char *text = nullptr;
    plist_get_string_val(node, &text);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string Bundle::identifier() const {
    if (auto identifier = infoString("CFBundleIdentifier");
        identifier && isPlainName(*identifier)) {
        return *identifier;
    }
    std::filesystem::path folder = std::filesystem::absolute(_directory).lexically_normal();
    if (folder.filename().empty()) {
        folder = folder.parent_path();
    }
    const std::string name = folder.filename().string();
    return isPlainName(name) ? name : "instrument";
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name) const {
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    std::error_code code;
    const std::filesystem::path candidate = _directory / std::string(name);
    if (!std::filesystem::is_regular_file(candidate, code)) {
        return std::nullopt;
    }
    // A link inside the bundle must not lead to files elsewhere.
    const std::filesystem::path resolved = std::filesystem::canonical(candidate, code);
    if (code) {
        return std::nullopt;
    }
    const std::filesystem::path folder = std::filesystem::canonical(_directory, code);
    if (code || !isInside(resolved, folder)) {
        return std::nullopt;
    }
    return candidate;
}

int Bundle::openResource(std::string_view name) const {
    if (!isPlainName(name)) {
        errno = ENOENT;
        return -1;
    }
    if (_directoryDescriptor < 0) {
        errno = ENOENT;
        return -1;
    }
    return openBeneath(_directoryDescriptor, name);
}

std::optional<std::filesystem::path> Bundle::directoryFromArguments(int argc,
                                                                    const char *const *argv) {
    constexpr std::string_view option = "--bundle";
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == option && index + 1 < argc) {
            return std::filesystem::path(argv[index + 1]);
        }
        if (argument.starts_with(option) && argument.size() > option.size() &&
            argument[option.size()] == '=') {
            return std::filesystem::path(argument.substr(option.size() + 1));
        }
    }
    return std::nullopt;
}

void Bundle::setMainDirectory(std::filesystem::path directory) {
    std::lock_guard lock(mainBundleMutex);
    chosenMainDirectory = std::move(directory);
}

const Bundle *Bundle::main() {
    // Never destroyed: resources may be opened until the very end of the process.
    static const Bundle *const mainBundle = []() -> const Bundle * {
        std::lock_guard lock(mainBundleMutex);
        std::filesystem::path directory;
        if (chosenMainDirectory) {
            directory = *chosenMainDirectory;
        } else {
            const std::filesystem::path beside = executableFolder() / "bundle";
            std::error_code code;
            if (!std::filesystem::is_regular_file(beside / "Info.plist", code)) {
                return nullptr;
            }
            directory = beside;
        }
        return new Bundle(directory);
    }();
    return mainBundle;
}

} // namespace platform
