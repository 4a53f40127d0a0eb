// An application bundle: a folder holding Info.plist (the bundle settings) and the resources.
// The main bundle is the folder named by the --bundle option, else the folder "bundle" beside
// the executable.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Bundle {
public:
    // Reads Info.plist now. A missing or damaged Info.plist leaves the settings empty (logged);
    // bundles are read-only to the program, so nothing is moved.
    explicit Bundle(std::filesystem::path directory);
    ~Bundle();
    Bundle(const Bundle &) = delete;
    Bundle &operator=(const Bundle &) = delete;

    const std::filesystem::path &directory() const { return _directory; }

    // A text setting of Info.plist; nothing when absent or not a text.
    std::optional<std::string> infoString(std::string_view key) const;
    // The bundle's identifier (Info.plist "CFBundleIdentifier"), else the folder's name: it
    // names the application's folders for user files.
    std::string identifier() const;

    // The path of the resource with exactly this name (extension included) in the bundle
    // folder. Nothing when there is no such file, and for any name that could reach outside the
    // bundle: empty, ".", "..", anything with a "/", and links that lead out of the folder.
    std::optional<std::filesystem::path> pathForResource(std::string_view name) const;

    // The value of "--bundle DIR" or "--bundle=DIR" among a program's arguments.
    static std::optional<std::filesystem::path> directoryFromArguments(int argc,
                                                                       const char *const *argv);
    // Chooses the main bundle; call at start-up, before the first use of main().
    static void setMainDirectory(std::filesystem::path directory);
    // The main bundle, chosen on first use: the folder set by setMainDirectory, else "bundle"
    // beside the executable when it holds an Info.plist. Null when there is none.
    static const Bundle *main();

private:
    struct Settings;

    std::filesystem::path _directory;
    std::unique_ptr<Settings> _settings;
};

} // namespace platform
