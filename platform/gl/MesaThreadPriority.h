// Mesa's background threads kept at the program's own priority.
//
// Mesa 22 (Debian 12) gives the threads of its on-disk shader cache ("disk$0" and on) the lowest
// priority there is: each sets its own nice value to 19 as it starts. On a busy processor such
// a thread runs for well under a hundredth of the time a normal one does, and when the process
// ends, every thread must run once more to exit; the last one out also unmaps the process's
// memory. Under load, a program told to end thus lingered for seconds after its end, past the
// three seconds a user or a session's end gives it (EndingSignals), and so did its parent's wait.
//
// From the first context on, a thread of the program that asks to lower its own priority, or
// another thread's of the program, below what it has keeps what it has; the request is answered
// as done. The program's priority as a whole is the user's (nice, a scheduler's policy), and
// every thread keeps it. Other requests, and requests for other processes, go through as asked.
// The cache's writes are small and few (a shader's code, when a screen shows it first), so they
// take nothing worth having from drawing.
#pragma once

namespace platform {

// Declines, from now on, the requests that lower a thread's priority. Runs once, on the main
// thread, before the first context (Mesa starts its cache threads with the context).
void keepMesaThreadsAtProgramPriority();

} // namespace platform
