// Crash reports kept on this machine: once enabled, an uncaught exception or a fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes one report (time, application, what was
// thrown or the signal, a backtrace) as a new file in $XDG_STATE_HOME/<application>/crashes/,
// unless the user opted out. Nothing leaves the machine. A crash or an exception known to come
// of running out of memory (a std::bad_alloc, the main thread's stack at its limit) is none to
// report: it ends the program as out of memory (OutOfMemory.h). One only taken for it (a fault
// through a null or an abort just after the thread's allocation found no memory) ends the
// program so too, but leaves its report first: the guess may be wrong.
//
// The signal path uses only async-signal-safe calls: everything it needs (folder, identifier,
// the backtrace machinery) is prepared when reporting is enabled.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

class CrashReporter {
public:
    // Installs the handlers, once per process; later calls change nothing. The exception
    // handler installed before stays in the chain: it runs after the report is written.
    static void enable(std::string_view applicationId);
    // The same with another folder for the reports (tests).
    static void enable(std::string_view applicationId, const std::filesystem::path &folder);
    static bool isEnabled();

    // Opted out: no report is written; the handlers stay.
    static void setOptedOut(bool optedOut);
    static bool isOptedOut();

    // $XDG_STATE_HOME/<application>/crashes
    static std::filesystem::path folderForApplication(std::string_view applicationName);
};

} // namespace platform
