// Bundles on disk: Info.plist read with libplist, resources looked up by exact name inside the
// bundle folder only.
#include "platform/bundle/Bundle.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/log/SystemLog.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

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

} // namespace

Bundle::Bundle(std::filesystem::path directory)
    : _directory(std::move(directory)), _settings(std::make_unique<Settings>()) {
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

Bundle::~Bundle() = default;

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
