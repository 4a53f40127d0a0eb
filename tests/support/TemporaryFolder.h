// A fresh folder for one test, removed with everything in it when the test ends; optionally the
// XDG configuration folder for the test's duration.
#pragma once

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
    TemporaryConfigHome() {
        if (const char *former = std::getenv("XDG_CONFIG_HOME")) {
            _former = former;
        }
        setenv("XDG_CONFIG_HOME", _folder.path().c_str(), 1);
    }
    TemporaryConfigHome(const TemporaryConfigHome &) = delete;
    TemporaryConfigHome &operator=(const TemporaryConfigHome &) = delete;
    ~TemporaryConfigHome() {
        if (_former) {
            setenv("XDG_CONFIG_HOME", _former->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    const std::filesystem::path &path() const { return _folder.path(); }

private:
    TemporaryFolder _folder;
    std::optional<std::string> _former;
};

} // namespace testsupport
