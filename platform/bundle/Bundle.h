// An application bundle: a folder holding Info.plist (the bundle settings), the resources and
// the string tables ("<language>.lproj/<table>.strings"). The main bundle is the folder named by
// the --bundle option, else the folder "bundle" beside the executable.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LocalizedStringLookup;

class Bundle {
public:
    // Reads Info.plist now. A missing or damaged Info.plist leaves the settings empty (logged);
    // bundles are read-only to the program, so nothing is moved.
    explicit Bundle(std::filesystem::path directory);
    ~Bundle();
    Bundle(const Bundle &) = delete;
    Bundle &operator=(const Bundle &) = delete;

    // Absolute: a relative folder is taken from the working folder when the bundle is made.
    const std::filesystem::path &directory() const { return _directory; }

    // A text setting of Info.plist; nothing when absent or not a text.
    std::optional<std::string> infoString(std::string_view key) const;
    // A setting of Info.plist that is an array of dictionaries, each with the entries whose
    // value is a text; entries of the array that are not dictionaries are left out. Empty when
    // the setting is absent or not an array.
    std::vector<std::map<std::string, std::string, std::less<>>>
    infoDictionaries(std::string_view key) const;
    // The bundle's identifier (Info.plist "CFBundleIdentifier"), else the folder's name: it
    // names the application's folders for user files.
    std::string identifier() const;

    // The name of the program's folders for user files: the main bundle's identifier, else
    // "instrument".
    static std::string mainIdentifier();

    // The localized text for the key. Every lookup passes through the installed
    // LocalizedStringLookup when there is one, else it is the bundle's own.
    std::string localizedString(std::string_view key, std::string_view value,
                                std::string_view table) const;
    // The bundle's own lookup: the key's text in the table ("Localizable" when the name is empty)
    // of the bundle's localization; else the value when it is not empty; else the key. Tables
    // are read on first use and never change; any thread may ask.
    std::string bundleLocalizedString(std::string_view key, std::string_view value,
                                      std::string_view table) const;
    // The ".lproj" folder the tables come from, without the extension: the best match of the
    // preferred languages (a folder of the whole tag, "de-DE", then of its language, "de"),
    // else "en". Chosen on first use from the languages of that moment.
    std::string localization() const;
    // The localization the given languages choose among the given folders (names without
    // ".lproj").
    static std::string bestLocalization(const std::vector<std::string> &preferredLanguages,
                                        const std::vector<std::string> &localizations);
    // Installs the lookup every bundle's localizedString goes through. It must live until the
    // process ends; install it at start-up before other threads look texts up. Null removes it.
    static void setStringLookup(const LocalizedStringLookup *lookup);

    // The path of the resource with exactly this name (extension included) in the bundle
    // folder. Nothing when there is no such file, and for any name that could reach outside the
    // bundle: empty, ".", "..", anything with a "/", and links that lead out of the folder.
    std::optional<std::filesystem::path> pathForResource(std::string_view name) const;

    // Opens the resource of exactly this name for reading, beneath the bundle folder (see
    // openBeneath): a file swapped after pathForResource for a link leading out of the bundle, a
    // FIFO or anything but a regular file is refused. A descriptor the caller owns, or -1 with
    // errno set (ENOENT for a name pathForResource would refuse).
    int openResource(std::string_view name) const;

    // Chooses the main bundle; call at start-up, before the first use of main().
    static void setMainDirectory(std::filesystem::path directory);
    // The main bundle, chosen on first use: the folder set by setMainDirectory, else "bundle"
    // beside the executable when it holds an Info.plist. Null when there is none.
    static const Bundle *main();
    // The folder "bundle" beside the executable, where main() looks when none was set.
    static std::filesystem::path besideExecutable();

private:
    struct Settings;

    // The localization, chosen on the first call; the tables mutex must be held.
    const std::string &localizationLocked() const;

    std::filesystem::path _directory;
    // The folder opened once (O_PATH), so that resources are opened beneath this very folder.
    int _directoryDescriptor = -1;
    std::unique_ptr<Settings> _settings;
};

// How openBeneath keeps a path inside its folder.
enum class BeneathResolution {
    kernel, // openat2 with RESOLVE_BENEATH (links that stay inside are followed); walk without it
    walk,   // one component at a time with O_NOFOLLOW (no link is followed)
};

// Opens the relative path for reading beneath the folder descriptor without ever leaving that
// folder, without blocking (a FIFO or device is not waited for), and answers only a regular
// file: a descriptor in blocking mode that the caller owns, or -1 with errno set (EXDEV or ELOOP
// for a way out, EINVAL for something that is not a regular file).
int openBeneath(int folder, std::string_view relativePath,
                BeneathResolution resolution = BeneathResolution::kernel);

} // namespace platform
