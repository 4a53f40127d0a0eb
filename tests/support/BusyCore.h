// One processor kept busy by a process of its own that spins on it, and the programs a test
// starts pinned to that processor (`taskset -c`), as on a machine whose one core something else
// is using: the programs' threads and the spinning process take turns, and what a program does
// at once on an idle machine comes late and in pieces. The spinning process ends with the
// holder, or with the test's process.
#pragma once

#include "tests/support/ChildProcess.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class BusyCore {
public:
    BusyCore() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        while (_core + 1 < CPU_SETSIZE && !CPU_ISSET(_core, &allowed)) {
            ++_core;
        }
        const pid_t test = getpid();
        _spinner = fork();
        if (_spinner == 0) {
            // A test killed (its deadline passed) leaves no process spinning for ever.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != test) {
                _exit(0);
            }
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(_core, &one);
            sched_setaffinity(0, sizeof one, &one);
            volatile unsigned long turns = 0;
            for (;;) {
                turns = turns + 1;
            }
        }
        EXPECT_GT(_spinner, 0) << "no spinning process";
    }
    ~BusyCore() {
        if (_spinner > 0) {
            kill(_spinner, SIGKILL);
            waitpid(_spinner, nullptr, 0);
        }
    }
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;

    // The command run on the busy processor alone, with all it starts.
    std::vector<std::string> pinned(const std::vector<std::string> &command) const {
        std::vector<std::string> onTheCore = {findOnPath("taskset"), "-c", std::to_string(_core)};
        onTheCore.insert(onTheCore.end(), command.begin(), command.end());
        return onTheCore;
    }

private:
    int _core = 0;
    pid_t _spinner = -1;
};

} // namespace testsupport
