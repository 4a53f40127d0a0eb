// The program's one way to write to the system log: syslog(3), and stderr as well when it is
// a terminal, one line per event.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace platform {

enum class LogLevel { error, warning, info, debug };

// printf-style; the message is written as one line.
void systemLog(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void systemLogV(LogLevel level, const char *format, va_list arguments);
// For what the user must learn even when stderr is no terminal (a program started from a menu
// or a script, its stderr kept in a file): a change of theirs that cannot be kept. The line
// goes to stderr whatever it is, and to the log as systemLog's do.
void systemLogAndStandardError(LogLevel level, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Whether the lines written go to stderr too (it is a terminal), so that a program need not say
// there again what the log says.
bool systemLogReachesStandardError();
// From now on nothing is written, neither to the log nor to stderr: for a helper program whose
// work the program that starts it logs itself (the web view's page trial).
void silenceSystemLog();

// Also receives every line written, for tests that check what was logged.
using LogObserver = std::function<void(LogLevel level, const std::string &line)>;
// Installs the observer (an empty one removes it); returns the one it replaces.
LogObserver setLogObserver(LogObserver observer);

} // namespace platform
