// The trial's process: started with posix_spawn into a group of its own, its pipes and its end
// (a pidfd) watched by one thread that writes the caller's answers, reads the trial's messages,
// posts them, and reaps the process with its resource use.
#include "platform/web/WebPageTrial.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/web/WebPageTrialMessage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

extern char **environ;

namespace platform::web {
namespace {

constexpr const char *programName = "web-page-trial";

std::string notShown(const std::string &why) {
    return "The page cannot be shown: " + why + ".";
}

std::string tookTooLong(const WebPageLimits &limits) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limits.trialSeconds);
    return notShown(std::string("it took more than ") + seconds + " s to lay out");
}

double secondsOf(const timeval &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// A pipe whose ends reach no program the caller starts (O_CLOEXEC) but where the spawn puts one
// of them: the trial's standard input or output.
struct Pipe {
    FileDescriptor read{-1};
    FileDescriptor write{-1};

    static std::optional<Pipe> make() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
    }
};

std::vector<char *> pointersTo(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Outcome<WebPageTrialMeasure> outcomeOfTrial(const WebPageTrialEnd &end,
                                            const WebPageLimits &limits) {
    if (end.garbled) {
        return Failure{notShown("its trial said what it should not")};
    }
    if (end.stalled) {
        return Failure{tookTooLong(limits)};
    }
    if (WIFSIGNALED(end.status)) {
        const int signal = WTERMSIG(end.status);
        // The kernel kills the trial once its processor time is up; anything else that ends it
        // so is litehtml's fault (or the machine's).
        if ((signal == SIGKILL || signal == SIGXCPU) && end.seconds >= limits.trialSeconds) {
            return Failure{tookTooLong(limits)};
        }
        return Failure{
            notShown(std::string("litehtml crashed on it (") + ::strsignal(signal) + ")")};
    }
    const int code = WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
    if (code == WebPageTrial::outOfMemoryStatus) {
        return Failure{notShown("it needed more than " +
                                std::to_string(limits.trialBytes / 1'000'000) + " MB")};
    }
    if (code != 0 || !end.said) {
        // A sanitizer's report, an abort of litehtml's caught as such, a trial gone mute.
        return Failure{
            notShown("litehtml crashed on it (exit status " + std::to_string(code) + ")")};
    }
    if (!*end.said) {
        return Failure{end.said->error()};
    }
    const WebPageTrialFrame &frame = end.said->value();
    if (frame.draws > limits.maximumDrawsPerFrame) {
        return Failure{notShown("it would draw more than " +
                                std::to_string(limits.maximumDrawsPerFrame) + " things a frame")};
    }
    return WebPageTrialMeasure{frame, end.seconds, end.peakResidentBytes};
}

std::vector<std::string> trialEnvironment(const char *const *environment) {
    constexpr std::string_view tunables = "GLIBC_TUNABLES=";
    std::string trialTunables = std::string(tunables) + "glibc.malloc.hugetlb=1";
    std::vector<std::string> variables;
    for (const char *const *variable = environment; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with(tunables)) {
            variables.emplace_back(text);
        } else if (text.size() > tunables.size()) {
            trialTunables += ":" + std::string(text.substr(tunables.size()));
        }
    }
    variables.push_back(std::move(trialTunables));
    return variables;
}

std::filesystem::path WebPageTrial::findProgram() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path folder = executable.parent_path();
    for (const std::filesystem::path &candidate :
         {folder / programName, (folder / ".." / "app" / programName).lexically_normal()}) {
        if (std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// What the caller and the reaping thread share.
struct WebPageTrial::Conversation : std::enable_shared_from_this<Conversation> {
    WebPageLimits limits;
    Poster post;
    Handlers handlers;
    // Set when the trial is destroyed: what was posted before finds it and does nothing.
    std::atomic<bool> abandoned{false};
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    std::mutex mutex;
    // Bytes for the trial's input not written yet.
    std::string outgoing;
    // The questions not answered yet, each its kind and address.
    std::set<std::string> questions;
    bool stopping = false;

    void wakeReaper() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake.get(), &one, sizeof one);
    }

    // Runs the block on the caller's thread unless the trial has gone by then.
    void postToCaller(std::function<void(Conversation &)> block) {
        post([block = std::move(block), alive = shared_from_this()] {
            if (!alive->abandoned) {
                block(*alive);
            }
        });
    }

    // Answers the message (on the reaping thread); false when it is none the trial may send.
    bool take(const WebPageTrialMessage &message, std::optional<Outcome<WebPageTrialFrame>> &said) {
        using Kind = WebPageTrialMessage::Kind;
        switch (message.kind) {
        case Kind::wantStyleSheet:
        case Kind::wantImage: {
            if (message.fields.size() != 1) {
                return false;
            }
            const std::string &url = message.fields[0];
            {
                std::lock_guard lock(mutex);
                questions.insert(static_cast<char>(message.kind) + url);
            }
            const bool sheet = message.kind == Kind::wantStyleSheet;
            postToCaller([sheet, url](Conversation &conversation) {
                const auto &handler = sheet ? conversation.handlers.wantsStyleSheet
                                            : conversation.handlers.wantsImage;
                if (handler) {
                    handler(url);
                }
            });
            return true;
        }
        case Kind::laidOut: {
            if (message.fields.size() != 2) {
                return false;
            }
            WebPageTrialFrame frame;
            frame.draws = std::strtoull(message.fields[0].c_str(), nullptr, 10);
            frame.height = std::atoi(message.fields[1].c_str());
            said = frame;
            return true;
        }
        case Kind::litehtmlFailed:
            if (message.fields.size() != 1) {
                return false;
            }
            said = Outcome<WebPageTrialFrame>(Failure{message.fields[0]});
            return true;
        default:
            return false;
        }
    }

    void converse(pid_t process, FileDescriptor input, FileDescriptor output, FileDescriptor ended);
};

void WebPageTrial::Conversation::converse(pid_t process, FileDescriptor input,
                                          FileDescriptor output, FileDescriptor ended) {
    using Clock = std::chrono::steady_clock;
    WebPageTrialMessageReader reader;
    WebPageTrialEnd end;
    bool outputOpen = true;
    bool processEnded = false;
    // When the trial last took processor time or waited for an answer: a busy machine gives a
    // trial that works little time, but some.
    Clock::time_point progress = Clock::now();
    clockid_t processorClock{};
    const bool clocked = ::clock_getcpuclockid(process, &processorClock) == 0;
    timespec lastTime{};
    const auto stallLimit =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stallSeconds));
    const auto killTrial = [process] { ::kill(-process, SIGKILL); };
    while (!processEnded || outputOpen) {
        bool answering = false;
        bool writing = false;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                killTrial();
                int status = 0;
                while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
                }
                return;
            }
            answering = !questions.empty();
            writing = !outgoing.empty() && input.valid();
        }
        const Clock::time_point now = Clock::now();
        timespec time{};
        if (answering || (clocked && ::clock_gettime(processorClock, &time) == 0 &&
                          (time.tv_sec != lastTime.tv_sec || time.tv_nsec != lastTime.tv_nsec))) {
            progress = now;
            lastTime = time;
        }
        if (now - progress > stallLimit && !end.stalled && !processEnded) {
            end.stalled = true;
            killTrial();
        }
        pollfd watched[4] = {{wake.get(), POLLIN, 0},
                             {outputOpen ? output.get() : -1, POLLIN, 0},
                             {writing ? input.get() : -1, POLLOUT, 0},
                             {processEnded ? -1 : ended.get(), POLLIN, 0}};
        // Looks at the trial's clock again at least every second while a stall is counted.
        const int timeout = answering || processEnded ? -1 : 1000;
        if (::poll(watched, 4, timeout) < 0 && errno != EINTR) {
            killTrial();
            processEnded = true;
            outputOpen = false;
            break;
        }
        if ((watched[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake.get(), &count, sizeof count);
        }
        if ((watched[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            std::lock_guard lock(mutex);
            const ssize_t written = ::write(input.get(), outgoing.data(), outgoing.size());
            if (written > 0) {
                outgoing.erase(0, static_cast<std::size_t>(written));
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                // The trial is gone or stopped reading: its end tells the rest.
                input = FileDescriptor(-1);
                outgoing.clear();
            }
        }
        if ((watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[65536];
            const ssize_t count = ::read(output.get(), buffer, sizeof buffer);
            if (count > 0) {
                reader.add(std::string_view(buffer, static_cast<std::size_t>(count)));
                while (std::optional<WebPageTrialMessage> message = reader.next()) {
                    if (!take(*message, end.said)) {
                        end.garbled = true;
                    }
                }
                if (reader.damaged()) {
                    end.garbled = true;
                }
                if (end.garbled) {
                    killTrial();
                }
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                outputOpen = false;
            }
        }
        if ((watched[3].revents & POLLIN) != 0) {
            processEnded = true;
        }
    }
    int status = 0;
    rusage usage{};
    while (::wait4(process, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    end.status = status;
    end.seconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    end.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    postToCaller([end](Conversation &conversation) {
        if (conversation.handlers.ended) {
            conversation.handlers.ended(outcomeOfTrial(end, conversation.limits));
        }
    });
}

WebPageTrial::WebPageTrial(const std::filesystem::path &program, const WebPageTrialPage &page,
                           const WebPageLimits &limits, Poster post, Handlers handlers)
    : _conversation(std::make_shared<Conversation>()) {
    Conversation &conversation = *_conversation;
    conversation.limits = limits;
    conversation.post = std::move(post);
    conversation.handlers = std::move(handlers);
    const auto cannotStart = [&conversation](const std::string &why) {
        conversation.postToCaller([why](Conversation &alive) {
            if (alive.handlers.ended) {
                alive.handlers.ended(Failure{notShown("its trial cannot start (" + why + ")")});
            }
        });
    };
    if (program.empty()) {
        cannotStart(std::string("no ") + programName + " beside the program");
        return;
    }
    std::optional<Pipe> toTrial = Pipe::make();
    std::optional<Pipe> fromTrial = Pipe::make();
    FileDescriptor ended(-1);
    if (!toTrial || !fromTrial || !conversation.wake.valid()) {
        cannotStart(std::strerror(errno));
        return;
    }
    std::vector<std::string> arguments{program.string(), "--parent", std::to_string(::getpid())};
    std::vector<char *> argv = pointersTo(arguments);
    std::vector<std::string> environment = trialEnvironment(environ);
    std::vector<char *> envp = pointersTo(environment);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, toTrial->read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, fromTrial->write.get(), STDOUT_FILENO);
    // What litehtml and gumbo say as they fail (an assertion of gumbo's without memory) is not
    // the program's to say: the refusal tells what the trial met.
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // No signal blocked (the caller's threads block the ending signals for the one that takes
    // them) and the ones that end a program at their default actions, whatever the caller set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    pid_t process = 0;
    const int spawned =
        ::posix_spawn(&process, argv[0], &files, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        cannotStart(program.string() + ": " + std::strerror(spawned));
        return;
    }
    _process = process;
    ended = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
    // The trial's ends are its own now; the caller keeps the others, which never block it.
    toTrial->read = FileDescriptor(-1);
    fromTrial->write = FileDescriptor(-1);
    for (const int descriptor : {toTrial->write.get(), fromTrial->read.get()}) {
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    }
    if (!ended.valid()) {
        const std::string why = std::strerror(errno);
        ::kill(-process, SIGKILL);
        ::waitpid(process, nullptr, 0);
        _process = 0;
        cannotStart(why);
        return;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.17g", limits.trialSeconds);
    conversation.outgoing =
        WebPageTrialMessage{WebPageTrialMessage::Kind::page,
                            {page.url, page.html, std::to_string(page.width),
                             std::to_string(page.height), std::to_string(page.maximumImportDepth),
                             seconds, std::to_string(limits.trialBytes)}}
            .encoded();
    _reaper =
        std::thread([conversation = _conversation, process, input = std::move(toTrial->write),
                     output = std::move(fromTrial->read), ended = std::move(ended)]() mutable {
            conversation->converse(process, std::move(input), std::move(output), std::move(ended));
        });
}

WebPageTrial::~WebPageTrial() {
    _conversation->abandoned = true;
    {
        std::lock_guard lock(_conversation->mutex);
        _conversation->stopping = true;
    }
    _conversation->wakeReaper();
    if (_reaper.joinable()) {
        _reaper.join();
    }
}

void WebPageTrial::send(const std::string &question, std::string message) {
    {
        std::lock_guard lock(_conversation->mutex);
        if (_conversation->questions.erase(question) == 0) {
            return;
        }
        _conversation->outgoing += message;
    }
    _conversation->wakeReaper();
}

void WebPageTrial::answerStyleSheet(const std::string &url, const std::string *text) {
    WebPageTrialMessage message{WebPageTrialMessage::Kind::styleSheet, {url}};
    if (text != nullptr) {
        message.fields.push_back(*text);
    }
    send(static_cast<char>(WebPageTrialMessage::Kind::wantStyleSheet) + url, message.encoded());
}

void WebPageTrial::answerImage(const std::string &url, std::optional<ui::Size> size) {
    WebPageTrialMessage message{WebPageTrialMessage::Kind::image, {url}};
    if (size) {
        char width[32];
        char height[32];
        std::snprintf(width, sizeof width, "%.17g", size->width);
        std::snprintf(height, sizeof height, "%.17g", size->height);
        message.fields.insert(message.fields.end(), {width, height});
    }
    send(static_cast<char>(WebPageTrialMessage::Kind::wantImage) + url, message.encoded());
}

} // namespace platform::web
