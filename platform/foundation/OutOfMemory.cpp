// The new-handler, the terminate handler and the signal handlers that end a program out of
// memory.
#include "platform/foundation/OutOfMemory.h"

#include "platform/foundation/AllocationFailures.h"
#include "platform/foundation/WholeWrite.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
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
    writeWhole(STDERR_FILENO, message, messageLength);
    _exit(endStatus);
}

// The lowest addresses, where nothing is ever mapped (the kernel's vm.mmap_min_addr): a fault
// there is an access through a null pointer, to a member of what it was to point to.
constexpr std::uintptr_t nullPointerReach = 64 * 1024;

// Whether the signal came of running out of memory: the thread that crashed has just asked for
// memory and not had it (AllocationFailures.h), and then faulted through the null it was given,
// or aborted. Async-signal-safe.
bool cameOfRunningOut(const siginfo_t &info) {
    if (!thisThreadJustFoundNoMemory()) {
        return false;
    }
    switch (info.si_signo) {
    case SIGSEGV:
    case SIGBUS:
        // A fault the kernel found (si_code above 0), not the signal sent.
        return info.si_code > 0 &&
               reinterpret_cast<std::uintptr_t>(info.si_addr) < nullPointerReach;
    case SIGABRT:
        // abort() raises it with the process's own id; kill and sigqueue give the sender's.
        return info.si_code <= 0 && info.si_pid == ::getpid();
    default:
        return false;
    }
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

// Whether the exception std::terminate is handling came of running out of memory: a
// std::bad_alloc, or the std::system_error of a thread that could not be made for want of
// memory (which may end the program here rather than in a failed allocation).
bool terminatingOutOfMemory() {
    const std::exception_ptr exception = std::current_exception();
    if (!exception) {
        return false;
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc &) {
        return true;
    } catch (const std::system_error &error) {
        return error.code() == std::errc::resource_unavailable_try_again && !roomForAThread();
    } catch (...) {
    }
    return false;
}

void terminateHandler() {
    if (terminatingOutOfMemory()) {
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

void endIfOutOfMemory() {
    if (handlersInstalled && terminatingOutOfMemory()) {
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
