// Starting a thread of the program's own, which the system may refuse.
//
// The system refuses a new thread when the user's threads and processes have reached their
// limit (`ulimit -u`, RLIMIT_NPROC: it counts every thread of every process the user runs on
// the machine, and binds every user but root), or when no stack can be had for it. std::thread
// then throws, and an exception out of a thread's constructor, a destructor or another thread
// ends the program by an abort. Here the refusal is a value instead, and its caller decides:
//
//   startThread          the thread, or "cannot start <purpose>: <cause>", for work the program
//                        can go on without (it says so in one line, naming what goes without)
//   startThreadOrEnd     the thread, or the program ends at once with status 1 and the line
//                        "<program>: cannot start <purpose>: <cause>", for work it cannot go on
//                        without (a program that would hang or show nothing)
//
// A purpose names the thread by what it is for, to follow "cannot start": "the usage records'
// thread". A thread refused for want of memory (no stack to be had) ends the program as out of
// memory once the program asked for that (OutOfMemory.h), whichever is called.
#pragma once

#include "platform/Outcome.h"

#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// What is said of a thread the system refused: "cannot start <purpose>: <cause>"; or, when the
// refusal came of memory, the program ends as out of memory (when it asked to).
std::string threadRefusal(std::string_view purpose, const std::system_error &error);

// Ends the program at once, from any thread, as it ends out of memory: the whole lines standard
// output holds written when no other thread is writing to it, "<program>: <refusal>" on
// standard error and in the log, status 1.
[[noreturn]] void endForWantOfThread(const std::string &refusal);

// The thread running work, or why the system refused it. Any thread.
template <typename Work> Outcome<std::thread> startThread(std::string_view purpose, Work &&work) {
    try {
        return std::thread(std::forward<Work>(work));
    } catch (const std::system_error &error) {
        return Failure{threadRefusal(purpose, error)};
    }
}

// The thread running work; the program ends (endForWantOfThread) when the system refuses it.
template <typename Work> std::thread startThreadOrEnd(std::string_view purpose, Work &&work) {
    Outcome<std::thread> started = startThread(purpose, std::forward<Work>(work));
    if (!started) {
        endForWantOfThread(started.error());
    }
    return std::move(started).value();
}

} // namespace platform
