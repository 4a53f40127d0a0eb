// What a refused thread is said as, and the end of a program that cannot go on without one.
#include "platform/foundation/ThreadStart.h"

#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/StandardOutput.h"
#include "platform/log/SystemLog.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::string threadRefusal(std::string_view purpose, const std::system_error &error) {
    endIfThreadRefusedForWantOfMemory(error);
    return "cannot start " + std::string(purpose) + ": " + error.code().message();
}

void endForWantOfThread(const std::string &refusal) {
    writeWholeLinesStillBuffered();
    systemLogAndStandardError(LogLevel::error, "%s: %s", program_invocation_short_name,
                              refusal.c_str());
    // As out of memory: exit() would destroy static objects under threads that still use them.
    _exit(1);
}

} // namespace platform
