// uname(2), with the settings kept under a lock because any thread may ask.
#include "platform/device/SystemVersion.h"

#include <charconv>
#include <limits>
#include <mutex>
#include <sys/utsname.h>

namespace platform {
namespace {

// One mutex guards both settings, so a reader sees the name and version of a single
// setSystemVersion call.
std::mutex settingMutex;
std::optional<std::string> setName;
std::optional<std::string> setVersion;

} // namespace

SystemVersion systemVersion() {
    SystemVersion result;
    utsname machine{};
    if (uname(&machine) == 0) {
        // If uname fails, both fields stay empty, and the settings still apply.
        result = {machine.sysname, machine.release};
    }
    std::lock_guard lock(settingMutex);
    if (setName) {
        result.name = *setName;
    }
    if (setVersion) {
        result.version = *setVersion;
    }
    return result;
}

double systemVersionNumber() {
    std::lock_guard lock(settingMutex);
    if (!setVersion) {
        return std::numeric_limits<double>::infinity();
    }
    // Locale-independent: "8.1" reads the same whatever LC_NUMERIC says.
    double number = 0;
    const char *const text = setVersion->c_str();
    // Only the leading number is read and the rest is ignored: "10.3.1" gives 10.3. If there is no
    // number, the value stays 0.
    std::from_chars(text, text + setVersion->size(), number);
    return number;
}

void setSystemVersion(std::optional<std::string> name, std::optional<std::string> version) {
    std::lock_guard lock(settingMutex);
    setName = std::move(name);
    setVersion = std::move(version);
}

} // namespace platform
