// What a sensor source tells its user beside its readings: a sensor it leaves out, values it
// cannot read or drops, reports of a daemon it skips. One line each, said once for each spell of
// the trouble rather than at every sample, from whichever thread of the source meets it. A
// program whose user does not see the log (sensor-monitor with its standard error in a file)
// passes its own; the others log the notices.
#pragma once

#include "platform/log/SystemLog.h"

#include <functional>
#include <string>

namespace platform {

using SourceNotices = std::function<void(const std::string &notice)>;

// Writes the notice to the system log as a warning: the sources' default.
inline void logNotice(const std::string &notice) {
    systemLog(LogLevel::warning, "%s", notice.c_str());
}

} // namespace platform
