// The new-handler, the terminate handler and the signal handlers that end a program out of
// memory.
#include "platform/foundation/OutOfMemory.h"

#include "platform/foundation/AllocationFailures.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// Made when the handlers are installed: there is no memory to make it in when it is needed.
char message[256];
std::size_t messageLength = 0;
int endStatus = 1;
// Whether a program asked to end out of memory (endWhenOutOfMemory or its silent peer).
volatile std::sig_atomic_t handlersInstalled = 0;

constexpr std::array<int, 3> memorySignals = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction signalActionsBefore[std::size(memorySignals)];

[[noreturn]] void endOutOfMemory() {
    // Not waiting for the lock: the thread that holds it may be the one waiting for memory.
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    for (std::size_t written = 0; written < messageLength;) {
        const ssize_t count = ::write(STDERR_FILENO, message + written, messageLength - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += std::size_t(count);
    }
    _exit(endStatus);
}

// Whether the signal came of running out of memory: a crash or an abort of the process's own
// once an allocation has found none. Async-signal-safe.
bool cameOfRunningOut(const siginfo_t &info) {
    // kill, sigqueue and tgkill say who sent the signal: abort() is the process's own.
    const bool sentByAnother = info.si_code <= 0 && info.si_pid != ::getpid();
    return !sentByAnother && allocationHasFailed();
}

// Whether a thread's stack could be had now. A thread that could not be made for want of one
// throws the same std::system_error as one that the system's limit on threads refused.
bool roomForAThread() {
    std::size_t stackSize = 8u << 20;
    pthread_attr_t defaults;
    if (::pthread_getattr_default_np(&defaults) == 0) {
        std::size_t size = 0;
        if (::pthread_attr_getstacksize(&defaults, &size) == 0 && size > 0) {
            stackSize = size;
        }
        ::pthread_attr_destroy(&defaults);
    }
    void *stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return errno != ENOMEM;
    }
    ::munmap(stack, stackSize);
    return true;
}

std::terminate_handler terminateHandlerBefore = nullptr;

// A thread that cannot be made for want of memory throws std::system_error, which may end the
// program here rather than in a failed allocation.
void terminateHandler() {
    bool outOfMemory = false;
    if (const std::exception_ptr exception = std::current_exception(); exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        } catch (const std::system_error &error) {
            endIfThreadRefusedForWantOfMemory(error);
        } catch (...) {
        }
    }
    if (outOfMemory) {
        endOutOfMemory();
    }
    if (terminateHandlerBefore) {
        terminateHandlerBefore();
    }
    std::abort();
}

void memorySignalHandler(int signal, siginfo_t *info, void *context) {
    if (cameOfRunningOut(*info)) {
        endOutOfMemory();
    }
    const std::size_t index = std::size_t(
        std::find(memorySignals.begin(), memorySignals.end(), signal) - memorySignals.begin());
    const struct sigaction &before = signalActionsBefore[index];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
        return;
    }
    // The action before, now: a fault comes again when the handler returns, a signal sent (an
    // abort) is sent again, and either ends the process as it would have.
    sigaction(signal, &before, nullptr);
    if (info->si_code <= 0) {
        raise(signal);
    }
}

void installHandlers() {
    handlersInstalled = 1;
    std::set_new_handler(&endOutOfMemory);
    terminateHandlerBefore = std::set_terminate(&terminateHandler);
    struct sigaction action {};
    action.sa_sigaction = &memorySignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t index = 0; index < memorySignals.size(); ++index) {
        sigaction(memorySignals[index], &action, &signalActionsBefore[index]);
    }
}

} // namespace

void endIfOutOfMemory(const siginfo_t &info) {
    if (handlersInstalled && cameOfRunningOut(info)) {
        endOutOfMemory();
    }
}

void endIfThreadRefusedForWantOfMemory(const std::system_error &error) {
    if (handlersInstalled && error.code() == std::errc::resource_unavailable_try_again &&
        !roomForAThread()) {
        endOutOfMemory();
    }
}

void endWhenOutOfMemory(const char *program) {
    const int length = std::snprintf(message, sizeof message, "%s: out of memory\n", program);
    messageLength = length < 0 ? 0 : std::min(std::size_t(length), std::strlen(message));
    installHandlers();
}

void endSilentlyWhenOutOfMemory(int status) {
    messageLength = 0;
    endStatus = status;
    installHandlers();
}

} // namespace platform
