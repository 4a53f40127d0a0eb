// The trial's process (WebPageTrialProcess), its pipes and its end (a pidfd) watched by one
// thread that writes the page and the caller's answers, reads the trial's messages, posts them,
// reaps the process with its resource use, and starts a fresh one when the first gave up before
// it had the page.
#include "platform/web/WebPageTrial.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/ProcessUsage.h"
#include "platform/web/WebPageTrialMessage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform::web {
namespace {

constexpr const char *programName = "web-page-trial";

std::string notShown(const std::string &why) {
    return "The page cannot be shown: " + why + ".";
}

std::string inSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string tookTooLong(double boundSeconds) {
    // A bound measured on the machine has more digits than say anything.
    return notShown("it took more than " + inSeconds(std::round(boundSeconds * 10) / 10) +
                    " to lay out");
}

// How a process ended, as its wait status tells it.
std::string howItEnded(int status) {
    if (WIFSIGNALED(status)) {
        return ::strsignal(WTERMSIG(status));
    }
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The signals a process's own fault raises; any other came from outside it.
bool isFault(int signal) {
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
        if (signal == fault) {
            return true;
        }
    }
    return false;
}

std::string cannotStart(const std::string &why) {
    return notShown("its trial cannot start (" + why + ")");
}

double secondsOf(const timeval &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double secondsOf(const timespec &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The processor time and the most resident memory of a trial that has not ended yet, as its
// reaping would tell them; false when it has ended meanwhile (its reaping tells both then). The
// time from the process's own clock, when there is one: /proc tells it in clock ticks, and late,
// so that a small page's whole trial may read as none.
bool measureRunning(pid_t process, std::optional<clockid_t> processorClock, WebPageTrialEnd &end) {
    const std::optional<ProcessUsage> usage = processUsage(process);
    if (!usage) {
        return false;
    }
    timespec time{};
    end.seconds = processorClock && ::clock_gettime(*processorClock, &time) == 0
                      ? secondsOf(time)
                      : usage->processorSeconds;
    end.peakResidentBytes = usage->peakResidentBytes;
    return true;
}

} // namespace

Outcome<WebPageTrialMeasure> outcomeOfTrial(const WebPageTrialEnd &end,
                                            const WebPageLimits &limits) {
    if (end.garbled) {
        return Failure{notShown("its trial said what it should not")};
    }
    if (end.stalled) {
        return Failure{notShown("its trial took no processor time for " +
                                inSeconds(limits.trialStandstillSeconds))};
    }
    const int code = WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
    if (code == WebPageTrial::noThreadStatus) {
        // pthread_create refuses the program's thread only for a limit of processes.
        return Failure{
            cannotStart(std::string("no thread for the page: ") + std::strerror(EAGAIN))};
    }
    if (!end.tookPage) {
        return Failure{
            notShown("its trial ended before it took the page (" + howItEnded(end.status) + ")")};
    }
    if (WIFSIGNALED(end.status)) {
        const int signal = WTERMSIG(end.status);
        // The kernel kills the trial once its processor time is up.
        if ((signal == SIGKILL || signal == SIGXCPU) && end.seconds >= end.boundSeconds) {
            return Failure{tookTooLong(end.boundSeconds)};
        }
        if (isFault(signal)) {
            return Failure{
                notShown(std::string("litehtml crashed on it (") + ::strsignal(signal) + ")")};
        }
        // A user's kill, the kernel short of memory.
        return Failure{notShown(std::string("its trial was killed (") + ::strsignal(signal) + ")")};
    }
    if (code == WebPageTrial::outOfMemoryStatus) {
        return Failure{notShown("it needed more than " +
                                std::to_string(limits.trialBytes / 1'000'000) + " MB")};
    }
    if (code != 0) {
        // A sanitizer's report, an abort of litehtml's caught as such.
        return Failure{
            notShown("litehtml crashed on it (exit status " + std::to_string(code) + ")")};
    }
    if (!end.said) {
        return Failure{notShown("its trial ended without answering")};
    }
    if (!*end.said) {
        return Failure{end.said->error()};
    }
    const WebPageTrialFrame &frame = end.said->value();
    if (frame.draws > limits.maximumDrawsPerFrame) {
        return Failure{notShown("it would draw more than " +
                                std::to_string(limits.maximumDrawsPerFrame) + " things a frame")};
    }
    return WebPageTrialMeasure{frame, end.seconds, end.peakResidentBytes, end.boundSeconds};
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
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return {};
}

// What the caller and the reaping thread share.
struct WebPageTrial::Conversation : std::enable_shared_from_this<Conversation> {
    std::filesystem::path program;
    WebPageLimits limits;
    Poster post;
    Handlers handlers;
    // The page's message, as each process the trial starts is given it.
    std::string page;
    // The trial's process now.
    std::atomic<pid_t> process{0};
    // Set when the trial is destroyed: what was posted before finds it and does nothing.
    std::atomic<bool> abandoned{false};
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    std::mutex mutex;
    // Bytes for the trial's input not written yet.
    std::string outgoing;
    // The questions not answered yet, each its kind and address.
    std::set<std::string> questions;
    bool stopping = false;
    // Whether the trial's end was posted before its process ended (see converse).
    std::atomic<bool> reported{false};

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

    void postEnd(Outcome<WebPageTrialMeasure> outcome) {
        postToCaller([outcome = std::move(outcome)](Conversation &conversation) {
            if (conversation.handlers.ended) {
                conversation.handlers.ended(outcome);
            }
        });
    }

    // Answers the message (on the reaping thread); false when it is none the trial may send
    // (anything before it took the page, say).
    bool take(const WebPageTrialMessage &message, WebPageTrialEnd &end) {
        using Kind = WebPageTrialMessage::Kind;
        if (!end.tookPage) {
            if (message.kind != Kind::tookPage || message.fields.size() != 1) {
                return false;
            }
            end.boundSeconds = std::strtod(message.fields[0].c_str(), nullptr);
            end.tookPage = end.boundSeconds > 0;
            return end.tookPage;
        }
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
            end.said = frame;
            return true;
        }
        case Kind::litehtmlFailed:
            if (message.fields.size() != 1) {
                return false;
            }
            end.said = Outcome<WebPageTrialFrame>(Failure{message.fields[0]});
            return true;
        default:
            return false;
        }
    }

    // The conversation with the process, and with a fresh one when it gave up before it had
    // the page.
    void run(WebPageTrialProcess::Ends ends);
    // Talks with the process until it has ended and is reaped: how it ended; none when there is
    // nothing more to say (the trial was destroyed, or its end was posted as it said it).
    std::optional<WebPageTrialEnd> converse(WebPageTrialProcess::Ends ends);
};

void WebPageTrial::Conversation::run(WebPageTrialProcess::Ends ends) {
    // A write into the pipe of a process that has gone must fail (EPIPE) and leave the rest to
    // the process's end, not end the caller by SIGPIPE; the signal stays pending on this thread
    // and goes with it.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    std::optional<WebPageTrialEnd> end = converse(std::move(ends));
    if (end && !end->tookPage && !end->garbled) {
        // Killed as it waited for the page, stopped, dead as the page was written to it: not
        // the page's doing. A fresh process takes the page, once.
        Outcome<std::unique_ptr<WebPageTrialProcess>> fresh = startProgram(program);
        if (!fresh) {
            postEnd(Failure{cannotStart(fresh.error())});
            return;
        }
        {
            std::lock_guard lock(mutex);
            outgoing = page;
            questions.clear();
        }
        end = converse(std::move(*std::move(fresh).value()).release());
    }
    if (end) {
        postEnd(outcomeOfTrial(*end, limits));
    }
}

std::optional<WebPageTrialEnd>
WebPageTrial::Conversation::converse(WebPageTrialProcess::Ends ends) {
    using Clock = std::chrono::steady_clock;
    const pid_t trial = ends.process;
    process = trial;
    FileDescriptor input = std::move(ends.input);
    const FileDescriptor output = std::move(ends.output);
    const FileDescriptor ended = std::move(ends.ended);
    WebPageTrialMessageReader reader;
    WebPageTrialEnd end;
    bool outputOpen = true;
    bool processEnded = false;
    // When the trial last took processor time or waited for an answer: a busy machine gives a
    // trial that works little time, but some.
    Clock::time_point progress = Clock::now();
    clockid_t processorClock{};
    const bool clocked = ::clock_getcpuclockid(trial, &processorClock) == 0;
    timespec lastTime{};
    const auto standstill = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(limits.trialStandstillSeconds));
    // Looks at the trial's clock again at least every second, and twice within the standstill.
    const int clockTurn =
        std::clamp(static_cast<int>(limits.trialStandstillSeconds * 1000 / 2), 1, 1000);
    const auto killTrial = [trial] { ::kill(-trial, SIGKILL); };
    // Set once the trial's end is posted: the trial has said what it found and only ends now.
    bool reportedEarly = false;
    while (!processEnded || outputOpen) {
        bool answering = false;
        bool writing = false;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                killTrial();
                int status = 0;
                while (::waitpid(trial, &status, 0) < 0 && errno == EINTR) {
                }
                return std::nullopt;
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
        if (now - progress > standstill && !end.stalled && !processEnded) {
            end.stalled = true;
            killTrial();
        }
        pollfd watched[4] = {{wake.get(), POLLIN, 0},
                             {outputOpen ? output.get() : -1, POLLIN, 0},
                             {writing ? input.get() : -1, POLLOUT, 0},
                             {processEnded ? -1 : ended.get(), POLLIN, 0}};
        const int timeout = answering || processEnded ? -1 : clockTurn;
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
                // The trial is gone or stopped reading (EPIPE): its end tells the rest.
                input = FileDescriptor(-1);
                outgoing.clear();
            }
        }
        if ((watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const std::unique_ptr<char[]> buffer(new char[readPieceBytes]);
            const ssize_t count = ::read(output.get(), buffer.get(), readPieceBytes);
            if (count > 0) {
                reader.add(std::string_view(buffer.get(), static_cast<std::size_t>(count)));
                while (std::optional<WebPageTrialMessage> message = reader.next()) {
                    if (!take(*message, end)) {
                        end.garbled = true;
                    }
                }
                if (reader.damaged()) {
                    end.garbled = true;
                }
                if (end.garbled) {
                    killTrial();
                } else if (end.said && !reportedEarly &&
                           measureRunning(trial,
                                          clocked ? std::optional(processorClock) : std::nullopt,
                                          end)) {
                    // The trial has said what it found; its process takes a while yet to give
                    // its memory back and end, which the page need not wait for.
                    postEnd(outcomeOfTrial(end, limits));
                    reportedEarly = true;
                    reported = true;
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
    while (::wait4(trial, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (reportedEarly) {
        return std::nullopt;
    }
    end.status = status;
    end.seconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    end.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    return end;
}

Outcome<std::unique_ptr<WebPageTrialProcess>>
WebPageTrial::startProgram(const std::filesystem::path &program) {
    if (program.empty()) {
        return Failure{std::string("no ") + programName + " beside the program"};
    }
    return WebPageTrialProcess::start(program);
}

WebPageTrial::WebPageTrial(const std::filesystem::path &program, const WebPageTrialPage &page,
                           const WebPageLimits &limits, Poster post, Handlers handlers)
    : WebPageTrial(program, nullptr, page, limits, std::move(post), std::move(handlers)) {}

WebPageTrial::WebPageTrial(const std::filesystem::path &program,
                           std::unique_ptr<WebPageTrialProcess> ahead, const WebPageTrialPage &page,
                           const WebPageLimits &limits, Poster post, Handlers handlers)
    : _conversation(std::make_shared<Conversation>()) {
    Conversation &conversation = *_conversation;
    conversation.program = program;
    conversation.limits = limits;
    conversation.post = std::move(post);
    conversation.handlers = std::move(handlers);
    if (!conversation.wake.valid()) {
        conversation.postEnd(Failure{cannotStart(std::strerror(errno))});
        return;
    }
    Outcome<std::unique_ptr<WebPageTrialProcess>> started =
        ahead ? Outcome<std::unique_ptr<WebPageTrialProcess>>(std::move(ahead))
              : startProgram(program);
    if (!started) {
        conversation.postEnd(Failure{cannotStart(started.error())});
        return;
    }
    conversation.page =
        WebPageTrialMessage{
            WebPageTrialMessage::Kind::page,
            {page.url, page.html, std::to_string(page.width), std::to_string(page.height),
             std::to_string(page.maximumImportDepth), numberField(limits.trialSeconds.value_or(0)),
             numberField(limits.trialReferenceLayouts), std::to_string(limits.trialBytes)}}
            .encoded();
    conversation.outgoing = conversation.page;
    conversation.process = started.value()->processId();
    try {
        _reaper = std::thread(
            [conversation = _conversation, process = std::move(started).value()]() mutable {
                conversation->run(std::move(*process).release());
            });
    } catch (const std::system_error &error) {
        // The process went with the thread's state, killed and reaped.
        conversation.postEnd(
            Failure{cannotStart("no thread to watch it: " + error.code().message())});
    }
}

WebPageTrial::~WebPageTrial() {
    _conversation->abandoned = true;
    {
        std::lock_guard lock(_conversation->mutex);
        _conversation->stopping = true;
    }
    _conversation->wakeReaper();
    if (!_reaper.joinable()) {
        return;
    }
    // A trial that has said what it found is ending of itself: its reaping need not hold the
    // caller. Any other is killed and reaped before the caller goes on.
    if (_conversation->reported) {
        _reaper.detach();
    } else {
        _reaper.join();
    }
}

pid_t WebPageTrial::processId() const {
    return _conversation->process;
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
        message.fields.insert(message.fields.end(),
                              {numberField(size->width), numberField(size->height)});
    }
    send(static_cast<char>(WebPageTrialMessage::Kind::wantImage) + url, message.encoded());
}

} // namespace platform::web
