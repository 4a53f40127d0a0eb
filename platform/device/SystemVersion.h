// The operating system's name and version as the program reports them: the running kernel's
// ("Linux", "6.1.0-18-amd64") unless a setting names another system, so that code written for
// other systems' version texts can be run and tested on a desktop.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct SystemVersion {
    std::string name;
    std::string version;
};

// The set name and version where set, else uname's system name and release.
SystemVersion systemVersion();
// Replaces either part (an absent part keeps the machine's own); call at start-up.
void setSystemVersion(std::optional<std::string> name, std::optional<std::string> version);

// The version as code that branches on the platform's major versions compares it: the number
// the set version text begins with ("8.1" gives 8.1, "7" gives 7, text without a number 0). With no
// version set the program runs as on the newest platform: infinity, above every version compared.
// The machine's own kernel release is never read here, since it counts in other units.
double systemVersionNumber();

} // namespace platform
