// The new-handler and the signal handlers that end a program out of memory.
#include "platform/foundation/OutOfMemory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {
namespace {

// Made when the handlers are installed: there is no memory to make it in when it is needed.
char message[256];
std::size_t messageLength = 0;
int endStatus = 1;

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

// Whether `used` bytes come within the margin of the resource's limit.
bool nearLimit(int resource, std::uint64_t used) {
    rlimit limit{};
    return ::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           used + outOfMemoryMargin >= limit.rlim_cur;
}

// Whether the process's address space or its data come within the margin of their limits, as
// /proc/self/statm counts them in pages (size, resident, shared, text, library, data and
// stack, ...). Async-signal-safe.
bool atMemoryLimit() {
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char text[256];
    const ssize_t count = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (count <= 0) {
        return false;
    }
    std::uint64_t fields[6] = {};
    std::size_t field = 0;
    for (ssize_t index = 0; index < count && field < std::size(fields); ++index) {
        if (text[index] >= '0' && text[index] <= '9') {
            fields[field] = fields[field] * 10 + std::uint64_t(text[index] - '0');
        } else if (text[index] == ' ') {
            ++field;
        }
    }
    const auto page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    return nearLimit(RLIMIT_AS, fields[0] * page) || nearLimit(RLIMIT_DATA, fields[5] * page);
}

std::terminate_handler terminateHandlerBefore = nullptr;

// A thread that cannot be made for want of memory throws std::system_error, which may end the
// program here rather than in a failed allocation.
void terminateHandler() {
    bool outOfMemory = atMemoryLimit();
    if (const std::exception_ptr exception = std::current_exception(); exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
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
    if (atMemoryLimit()) {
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
