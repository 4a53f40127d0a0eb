// The last word of a process that let an exception escape: installed as the terminate handler
// at launch, it writes "CRASH: <what was thrown>" and "Stack Trace: <frames>" to the system log
// and ends the process (abort). Handlers installed later (usage analytics, crash reports) run
// first and hand over to it. An exception of running out of memory ends the program as out of
// memory instead (platform/foundation/OutOfMemory.h), whose handler this one replaces.
#pragma once

#include <exception>
#include <string>

[[noreturn]] void uncaughtExceptionHandler();
void installUncaughtExceptionHandler();

// The text of an exception as the handler logs it: the framework's exceptions by their
// description or message, standard ones by what(), anything else as "unknown exception".
std::string describeException(const std::exception_ptr &exception);
