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
        myPath = pattern;
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(myPath, ignored);
    }

    const std::filesystem::path &path() const { return myPath; }

private:
    std::filesystem::path myPath;
};

// Points XDG_CONFIG_HOME at a temporary folder and restores the former value afterwards.
class TemporaryConfigHome {
public:
    TemporaryConfigHome() {
        if (const char *former = std::getenv("XDG_CONFIG_HOME")) {
            myFormer = former;
        }
        setenv("XDG_CONFIG_HOME", myFolder.path().c_str(), 1);
    }
    TemporaryConfigHome(const TemporaryConfigHome &) = delete;
    TemporaryConfigHome &operator=(const TemporaryConfigHome &) = delete;
    ~TemporaryConfigHome() {
        if (myFormer) {
            setenv("XDG_CONFIG_HOME", myFormer->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    const std::filesystem::path &path() const { return myFolder.path(); }

private:
    TemporaryFolder myFolder;
    std::optional<std::string> myFormer;
};

} // namespace testsupport
