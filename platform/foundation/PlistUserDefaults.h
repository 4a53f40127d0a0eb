// The user defaults kept in one XML property-list file, by default
// $XDG_CONFIG_HOME/<application>/UserDefaults.plist. Every save replaces the file atomically; a
// file that cannot be read is moved aside (never deleted), logged, and the store starts empty.
#pragma once

#include "platform/foundation/UserDefaults.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace platform {

class PlistUserDefaults final : public UserDefaults {
public:
    // Loads the file now; the folder and the file are created by the first save.
    explicit PlistUserDefaults(std::filesystem::path file);
    // Saves what is not yet saved.
    ~PlistUserDefaults() override;
    PlistUserDefaults(const PlistUserDefaults &) = delete;
    PlistUserDefaults &operator=(const PlistUserDefaults &) = delete;

    // The file of an application's user defaults under the XDG configuration folder.
    static std::filesystem::path fileForApplication(std::string_view applicationName);
    // The process's user defaults, for the main bundle's identifier; never destroyed.
    static PlistUserDefaults &standard();

    const std::filesystem::path &file() const { return _file; }

    bool hasObject(std::string_view key) const override;
    std::optional<std::string> stringForKey(std::string_view key) const override;
    bool boolForKey(std::string_view key) const override;
    int64_t integerForKey(std::string_view key) const override;
    double doubleForKey(std::string_view key) const override;

    void setBool(std::string_view key, bool value) override;
    void setInteger(std::string_view key, int64_t value) override;
    void setFloat(std::string_view key, float value) override;
    void setDouble(std::string_view key, double value) override;
    void setString(std::string_view key, std::string_view value) override;
    void removeObject(std::string_view key) override;

    bool synchronize() override;

private:
    struct Values;

    void load();
    template <class Change> void change(Change &&change);

    const std::filesystem::path _file;
    // Guards the values; the save mutex orders whole saves so an older snapshot can never be
    // written after a newer one.
    mutable std::mutex _mutex;
    std::mutex _saveMutex;
    std::unique_ptr<Values> _values;
};

} // namespace platform
