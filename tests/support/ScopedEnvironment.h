// Sets or removes environment variables for a test's scope and restores the former values
// afterwards, in reverse order, so that nested settings of one variable unwind correctly.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // Each pair names a variable and its value; a null value removes the variable.
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> settings) {
        for (const auto &[name, value] : settings) {
            set(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment() {
        for (auto former = _former.rbegin(); former != _former.rend(); ++former) {
            if (former->second) {
                setenv(former->first.c_str(), former->second->c_str(), 1);
            } else {
                unsetenv(former->first.c_str());
            }
        }
    }

    // A null value removes the variable.
    void set(const char *name, const char *value) {
        const char *former = std::getenv(name);
        _former.emplace_back(name, former ? std::optional<std::string>(former) : std::nullopt);
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> _former;
};

} // namespace testsupport
