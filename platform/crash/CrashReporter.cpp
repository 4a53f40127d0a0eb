// Reports are written with open/write/close into a name made from the time and the process
// id; the texts are copied into fixed buffers at enable time, so the signal handler never
// allocates. backtrace() is called once at enable time, because its first call loads the
// unwinder (which allocates); backtrace_symbols_fd writes without allocating.
#include "platform/crash/CrashReporter.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/WholeWrite.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maximumFrames = 64;
constexpr std::size_t textCapacity = 1024;

std::once_flag enabling;
std::atomic<bool> enabled{false};
std::atomic<bool> optedOut{false};
// One report per process: an exception's report is not followed by one for the abort after it.
std::atomic<bool> reportStarted{false};
std::terminate_handler handlerBeforeCrashReports = nullptr;

char reportFolder[textCapacity];
char applicationIdentifier[textCapacity];

// Bounded text building without the C library's formatting (not async-signal-safe).
class FixedText {
public:
    void append(const char *text) {
        while (*text && _length + 1 < sizeof _text) {
            _text[_length++] = *text++;
        }
        _text[_length] = '\0';
    }
    void append(std::uint64_t number) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        char reversed[24];
        for (int index = 0; index < count; ++index) {
            reversed[index] = digits[count - 1 - index];
        }
        reversed[count] = '\0';
        append(reversed);
    }
    const char *text() const { return _text; }
    std::size_t length() const { return _length; }

private:
    char _text[2 * textCapacity] = {};
    std::size_t _length = 0;
};

const char *signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "signal";
    }
}

// Whether all of the text was written; errno says why not.
bool writeText(int file, const FixedText &text) {
    return writeWhole(file, text.text(), text.length());
}

// Says on standard error that the report at the path was not written, and why: the program
// ends now, and the user would otherwise look for the report in vain.
void sayNotWritten(const FixedText &path, int error) {
    FixedText line;
    line.append(program_invocation_short_name);
    line.append(": crash report ");
    line.append(path.text());
    line.append(" not written: ");
    // A table of texts, without the locale strerror reads.
    const char *cause = strerrordesc_np(error);
    line.append(cause != nullptr ? cause : "unknown error");
    line.append("\n");
    writeText(STDERR_FILENO, line);
}

// Writes the report; async-signal-safe. The cause is one line, already made. A report is
// whole or not there: one that a full disk cut short is removed.
void writeReport(const char *cause) {
    if (optedOut.load() || reportStarted.exchange(true)) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    FixedText path;
    path.append(reportFolder);
    path.append("/crash-");
    path.append(static_cast<std::uint64_t>(now.tv_sec));
    path.append("-");
    path.append(static_cast<std::uint64_t>(getpid()));
    path.append(".txt");
    const int file = ::open(path.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        sayNotWritten(path, errno);
        return;
    }
    FixedText header;
    header.append("application: ");
    header.append(applicationIdentifier);
    header.append("\ntime: ");
    header.append(static_cast<std::uint64_t>(now.tv_sec));
    header.append(" (seconds since 1970, UTC)\nprocess: ");
    header.append(static_cast<std::uint64_t>(getpid()));
    header.append("\ncause: ");
    header.append(cause);
    header.append("\nbacktrace:\n");
    int error = writeText(file, header) ? 0 : errno;
    if (error == 0) {
        void *frames[maximumFrames];
        const int frameCount = backtrace(frames, maximumFrames);
        backtrace_symbols_fd(frames, frameCount, file);
        // backtrace_symbols_fd says nothing of a failed write: the line after it, which the
        // disk that failed it cannot take either, does.
        FixedText end;
        end.append("end of report\n");
        error = writeText(file, end) ? 0 : errno;
    }
    if (error == 0 && ::fsync(file) != 0) {
        error = errno;
    }
    if (::close(file) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(path.text());
        sayNotWritten(path, error);
    }
}

void signalHandler(int signal, siginfo_t *info, void *) {
    // Taken over from the handler that ends a program out of memory: the main thread's stack at
    // its limit is no crash to report. A fault or an abort just after the thread's allocation
    // found no memory ends the program as out of memory too, but only on a guess: it may be a
    // crash of the program's own, whose report is kept.
    const SignalOfMemory memory = signalOfMemory(*info);
    if (memory == SignalOfMemory::ranOut) {
        endOutOfMemory(*info);
    }
    FixedText cause;
    cause.append(signalName(signal));
    cause.append(" ");
    cause.append(static_cast<std::uint64_t>(signal));
    if (memory == SignalOfMemory::presumablyRanOut) {
        cause.append(", just after an allocation of its thread found no memory: ended as out of "
                     "memory");
    }
    writeReport(cause.text());
    if (memory == SignalOfMemory::presumablyRanOut) {
        endOutOfMemory(*info);
    }
    // The default action now: the process ends as it would have without reporting.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal);
}

void terminateHandler() {
    // Running out of memory is no crash to report either.
    endIfOutOfMemory();
    std::string cause = "uncaught exception";
    if (const std::exception_ptr exception = std::current_exception()) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception &error) {
            cause += ": ";
            cause += error.what();
        } catch (...) {
            cause += " of an unknown type";
        }
    }
    // One line: a newline in the message would break the report's shape.
    for (char &c : cause) {
        c = c == '\n' ? ' ' : c;
    }
    writeReport(cause.c_str());
    if (handlerBeforeCrashReports) {
        handlerBeforeCrashReports();
    }
    std::abort();
}

void copyText(char (&buffer)[textCapacity], std::string_view text) {
    const std::size_t length = std::min(text.size(), textCapacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

void CrashReporter::enable(std::string_view applicationId) {
    enable(applicationId, folderForApplication(Bundle::mainIdentifier()));
}

void CrashReporter::enable(std::string_view applicationId, const std::filesystem::path &folder) {
    std::call_once(enabling, [&] {
        std::error_code code;
        std::filesystem::create_directories(folder, code);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
        if (folder.string().size() >= textCapacity) {
            systemLog(LogLevel::error, "crash reports folder name too long: %s", folder.c_str());
            return;
        }
        copyText(reportFolder, folder.string());
        copyText(applicationIdentifier, applicationId);
        void *frames[1];
        backtrace(frames, 1);
        // A stack of its own for the enabling (main) thread, so that its stack overflowing can
        // still be reported.
        static char alternateStack[64 * 1024];
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_sigaction = &signalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (const int signal : fatalSignals) {
            sigaction(signal, &action, nullptr);
        }
        handlerBeforeCrashReports = std::set_terminate(&terminateHandler);
        enabled.store(true);
    });
}

bool CrashReporter::isEnabled() {
    return enabled.load();
}

void CrashReporter::setOptedOut(bool value) {
    optedOut.store(value);
}

bool CrashReporter::isOptedOut() {
    return optedOut.load();
}

std::filesystem::path CrashReporter::folderForApplication(std::string_view applicationName) {
    return stateHome() / std::string(applicationName) / "crashes";
}

} // namespace platform
