// How a library that a test preloads into a program (LD_PRELOAD) is told to act: the test sends
// the program SIGUSR1, and the thread that takes it runs the library's handler, as though the
// program's own code on that thread had done what the handler does.
#pragma once

#include <csignal>

namespace testsupport {

inline void onSIGUSR1(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}

} // namespace testsupport
