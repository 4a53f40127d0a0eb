// The new-handler, the terminate handler and the signal handlers that end a program out of
// memory.
#include "platform/foundation/OutOfMemory.h"

#include "platform/foundation/AllocationFailures.h"
#include "platform/foundation/StandardOutput.h"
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
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// Made when the handlers are installed: there is no memory to make it in when it is needed.
char message[256];
std::size_t messageLength = 0;
char stackMessage[256];
std::size_t stackMessageLength = 0;
int endStatus = 1;
// The lowest address the main thread's stack may grow down to under its limit (ulimit -s), or 0
// when unknown. A fault below it, within the gap the kernel keeps free under a stack, is the
// stack asking for more than its limit gives.
std::uintptr_t mainStackLimit = 0;
constexpr std::uintptr_t stackGuardGap = std::uintptr_t{1} << 20;
// Where the handlers run when the main thread's stack has none left (the crash reports give it
// one of their own in its place).
alignas(16) char alternateStack[64 * 1024];
// Whether a program asked to end out of memory (endWhenOutOfMemory or its silent peer).
volatile std::sig_atomic_t handlersInstalled = 0;

constexpr std::array<int, 3> memorySignals = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction signalActionsBefore[std::size(memorySignals)];

// Says the line (none for a silent helper) and ends the program at once.
[[noreturn]] void sayAndEnd(const char *said, std::size_t saidLength) {
    writeWholeLinesStillBuffered();
    writeWhole(STDERR_FILENO, said, saidLength);
    _exit(endStatus);
}

[[noreturn]] void endSayingOutOfMemory() {
    sayAndEnd(message, messageLength);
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

// Whether the signal is the main thread's stack running into its limit: a fault of the kernel's
// just below the lowest address the limit allows, on the main thread. Async-signal-safe.
bool mainStackRanOut(const siginfo_t &info) {
    const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
    return info.si_signo == SIGSEGV && info.si_code > 0 && mainStackLimit != 0 &&
           ::gettid() == ::getpid() && address < mainStackLimit &&
           address >= mainStackLimit - std::min(mainStackLimit, stackGuardGap);
}

// Learns how far the main thread's stack may grow, and gives the main thread a stack for the
// handlers; on the main thread.
void watchMainStack() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) {
        return;
    }
    void *lowest = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
        mainStackLimit = reinterpret_cast<std::uintptr_t>(lowest);
    }
    ::pthread_attr_destroy(&attributes);
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
}

// The line said when the stack ran out, naming its limit.
std::size_t sayStackRanOut(const char *program) {
    rlimit limit{};
    const int length =
        ::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            ? std::snprintf(stackMessage, sizeof stackMessage,
                            "%s: out of memory: the stack reached its limit of %llu KiB "
                            "(ulimit -s)\n",
                            program, static_cast<unsigned long long>(limit.rlim_cur / 1024))
            : std::snprintf(stackMessage, sizeof stackMessage,
                            "%s: out of memory: the stack ran out\n", program);
    return length < 0 ? 0 : std::min(std::size_t(length), std::strlen(stackMessage));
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

// Whether a thread was refused for want of memory: the system says only "try again", as it does
// when the user's limit on threads refused it, so the stack it would have had decides.
bool threadRefusedForWantOfMemory(const std::system_error &error) {
    return error.code() == std::errc::resource_unavailable_try_again && !roomForAThread();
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
        return threadRefusedForWantOfMemory(error);
    } catch (...) {
    }
    return false;
}

void terminateHandler() {
    if (terminatingOutOfMemory()) {
        endSayingOutOfMemory();
    }
    if (terminateHandlerBefore) {
        terminateHandlerBefore();
    }
    std::abort();
}

void memorySignalHandler(int signal, siginfo_t *info, void *context) {
    if (signalOfMemory(*info) != SignalOfMemory::none) {
        endOutOfMemory(*info);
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
    watchMainStack();
    std::set_new_handler(&endSayingOutOfMemory);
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

SignalOfMemory signalOfMemory(const siginfo_t &info) {
    if (!handlersInstalled) {
        return SignalOfMemory::none;
    }
    if (mainStackRanOut(info)) {
        return SignalOfMemory::ranOut;
    }
    return cameOfRunningOut(info) ? SignalOfMemory::presumablyRanOut : SignalOfMemory::none;
}

void endOutOfMemory(const siginfo_t &info) {
    if (mainStackRanOut(info)) {
        sayAndEnd(stackMessage, stackMessageLength);
    }
    endSayingOutOfMemory();
}

void endIfOutOfMemory() {
    if (handlersInstalled && terminatingOutOfMemory()) {
        endSayingOutOfMemory();
    }
}

void endIfThreadRefusedForWantOfMemory(const std::system_error &error) {
    if (handlersInstalled && threadRefusedForWantOfMemory(error)) {
        endSayingOutOfMemory();
    }
}

void endWhenOutOfMemory(const char *program) {
    const int length = std::snprintf(message, sizeof message, "%s: out of memory\n", program);
    messageLength = length < 0 ? 0 : std::min(std::size_t(length), std::strlen(message));
    stackMessageLength = sayStackRanOut(program);
    installHandlers();
}

void endSilentlyWhenOutOfMemory(int status) {
    messageLength = 0;
    stackMessageLength = 0;
    endStatus = status;
    installHandlers();
}

} // namespace platform
