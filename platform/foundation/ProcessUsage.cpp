// Reading a process's stat (its 14th and 15th fields) and status (VmHWM).
#include "platform/foundation/ProcessUsage.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace platform {

std::optional<ProcessUsage> processUsage(pid_t process) {
    const std::string folder = "/proc/" + std::to_string(process);
    std::ifstream statFile(folder + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)),
                           std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    // The fields after the name, which is in parentheses and may hold anything: the state first,
    // user and system time the 12th and 13th from there.
    std::istringstream fields(stat.substr(std::min(stat.size(), nameEnd + 2)));
    std::string field;
    double ticks = 0;
    for (int index = 0; index < 13 && fields >> field; ++index) {
        if (index >= 11) {
            ticks += std::strtod(field.c_str(), nullptr);
        }
    }
    ProcessUsage usage;
    usage.processorSeconds = ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::ifstream status(folder + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            usage.peakResidentBytes = std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
            return usage;
        }
    }
    return std::nullopt;
}

} // namespace platform
