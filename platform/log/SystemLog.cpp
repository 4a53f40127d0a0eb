// syslog(3) plus a copy on stderr for people running the program from a terminal.
#include "platform/log/SystemLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Any value outside the four levels falls through the switch and is logged at syslog's info
// priority.
int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::warning:
        return LOG_WARNING;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::debug:
        return LOG_DEBUG;
    }
    return LOG_INFO;
}

// Atomic, so a silenceSystemLog call on one thread and writes on others need no lock; nothing here
// ever sets it back to false.
std::atomic<bool> silenced{false};
std::mutex observerMutex;
// The observer is made on the heap and never deleted, so a line logged while static objects are
// being destroyed still finds it.
LogObserver &observer() {
    static LogObserver *const installed = new LogObserver();
    return *installed;
}

} // namespace

// The swap happens under the same mutex writeLogLine holds while calling the observer, so an
// observer is never replaced in the middle of a call.
LogObserver setLogObserver(LogObserver replacement) {
    std::lock_guard lock(observerMutex);
    return std::exchange(observer(), std::move(replacement));
}

namespace {

void writeLogLine(LogLevel level, bool toStandardError, const char *format, va_list arguments) {
    if (silenced) {
        return;
    }
    // vsnprintf cuts a longer message to 2047 characters and always ends it with a NUL, so each
    // destination gets at most that much.
    char line[2048];
    std::vsnprintf(line, sizeof line, format, arguments);
    syslog(syslogPriority(level), "%s", line);
    if (toStandardError) {
        std::fprintf(stderr, "%s\n", line);
    }
    // The observer is called with the lock held, so lines from two threads reach it one after the
    // other.
    std::lock_guard lock(observerMutex);
    if (observer()) {
        observer()(level, line);
    }
}

} // namespace

void systemLogV(LogLevel level, const char *format, va_list arguments) {
    writeLogLine(level, systemLogReachesStandardError(), format, arguments);
}

void systemLogAndStandardError(LogLevel level, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLogLine(level, true, format, arguments);
    va_end(arguments);
}

void silenceSystemLog() {
    silenced = true;
}

// Asked again for every line rather than kept, so the answer follows stderr if it is redirected
// while the program runs.
bool systemLogReachesStandardError() {
    return isatty(STDERR_FILENO) != 0;
}

void systemLog(LogLevel level, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    systemLogV(level, format, arguments);
    va_end(arguments);
}

} // namespace platform
