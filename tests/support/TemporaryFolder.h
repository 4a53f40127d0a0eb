// A fresh folder for one test, removed with everything in it when the test ends; optionally the
// XDG configuration folder for the test's duration.
#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorlund-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        _path = pattern;
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }

    const std::filesystem::path &path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Points XDG_CONFIG_HOME at a temporary folder and restores the former value afterwards.
class TemporaryConfigHome {
public:
    TemporaryConfigHome() { _setting.set("XDG_CONFIG_HOME", _folder.path().c_str()); }

    const std::filesystem::path &path() const { return _folder.path(); }

private:
    TemporaryFolder _folder;
    ScopedEnvironment _setting;
};

// Points the XDG base folders (configuration, state, data, cache) at sub-folders of the folder
// until the result goes, so that a program run there keeps all its files in it.
inline ScopedEnvironment xdgFoldersIn(const std::filesystem::path &folder) {
    return {{"XDG_CONFIG_HOME", (folder / "config").c_str()},
            {"XDG_STATE_HOME", (folder / "state").c_str()},
            {"XDG_DATA_HOME", (folder / "data").c_str()},
            {"XDG_CACHE_HOME", (folder / "cache").c_str()}};
}

} // namespace testsupport
