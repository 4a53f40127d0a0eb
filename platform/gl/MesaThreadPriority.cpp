// The C library's setpriority, replaced for this process: the dynamic linker binds Mesa's call
// (the driver is loaded at run time) to the program's own definition, which the link exports
// (platform/CMakeLists.txt). Until keepMesaThreadsAtProgramPriority, and for every request it
// does not decline, the call is the kernel's, as the C library's is.
#include "platform/gl/MesaThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> decliningLowerPriority{false};

// Whether `who` (PRIO_PROCESS) names this process or one of its threads.
bool threadOfThisProcess(id_t who) {
    const pid_t process = ::getpid();
    return who == 0 || static_cast<pid_t>(who) == process ||
           ::syscall(SYS_tgkill, process, static_cast<pid_t>(who), 0) == 0;
}

} // namespace

void keepMesaThreadsAtProgramPriority() {
    decliningLowerPriority = true;
}

} // namespace platform

extern "C" int setpriority(__priority_which_t which, id_t who, int prio) noexcept {
    if (platform::decliningLowerPriority.load() && which == PRIO_PROCESS &&
        platform::threadOfThisProcess(who)) {
        // The system call answers 20 - nice (1 to 40), so that no nice value looks like a
        // failure; the C library's getpriority turns it back.
        const long present = ::syscall(SYS_getpriority, which, who);
        if (present > 0 && prio > 20 - present) {
            return 0;
        }
    }
    return static_cast<int>(::syscall(SYS_setpriority, which, who, prio));
}
