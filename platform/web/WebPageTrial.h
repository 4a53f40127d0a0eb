// The trial of a page before a web view shows it. The page's first build, layout and frame run in
// a program of the project's own, web-page-trial (WebPageTrialRun), one process for each page
// (started ahead of it: WebPageTrialProcess) and fed the page, its style sheets and its
// pictures' sizes through pipes (WebPageTrialMessage): what the page costs litehtml is measured
// there, where a page that loops, takes all the memory or crashes litehtml costs the program
// nothing. The trial runs under hard limits (WebPageLimits): the kernel kills it once it has
// taken trialSeconds of processor time (counted from its page's coming), and it may take
// trialBytes of memory beyond what it held when the page came (past that its allocations fail
// and it ends at once); a frame that would draw more than maximumDrawsPerFrame things is
// refused as well. Processor time, not the clock, is the measure, so that a busy machine
// refuses no page; the clock only stops a trial that for a minute has neither taken processor
// time nor waited for an answer (blocked in the kernel, say).
//
// The program is not a fork of the caller's: the caller is threaded (its windows, Mesa's
// threads, the fetcher's worker), and a fork's child could meet a lock some other thread held at
// the fork. It lies beside the caller's executable, or, for the tests, benchmarks and fuzz targets
// of the build tree, in the tree's app folder beside theirs. It runs in a process group of its
// own (a terminal's Ctrl+C goes to the caller, which ends the trial as it ends), dies with the
// caller (its parent-death signal is SIGKILL), writes nothing to the caller's standard error,
// and is reaped by a thread of the trial's, which also carries the messages, so that the
// caller's thread never waits for the trial.
//
// The trial's questions and its end reach the handlers through the poster (the main run loop),
// in order. Destroying the trial ends it at once: the process is killed and reaped, and nothing
// more is reported.
#pragma once

#include "platform/Outcome.h"
#include "platform/ui/Size.h"
#include "platform/web/WebPageLimits.h"
#include "platform/web/WebPageTrialProcess.h"
#include "platform/web/WebPageTrialRun.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::web {

// What a trial that laid the page out measured: its frame, and the trial's processor time and
// most resident memory (its program's own included).
struct WebPageTrialMeasure {
    WebPageTrialFrame frame;
    double seconds = 0;
    std::uint64_t peakResidentBytes = 0;
};

// How a trial's process ended, as its reaper saw it.
struct WebPageTrialEnd {
    // What it said last: the frame it drew or what litehtml threw; none when it said neither.
    std::optional<Outcome<WebPageTrialFrame>> said;
    // Its wait status, its processor time and its most resident memory.
    int status = 0;
    double seconds = 0;
    std::uint64_t peakResidentBytes = 0;
    // Why the reaper ended it: it made no progress for too long, or said what it should not.
    bool stalled = false;
    bool garbled = false;
};

// The page's measure, or why it cannot be shown: what the trial passed, or that it crashed.
Outcome<WebPageTrialMeasure> outcomeOfTrial(const WebPageTrialEnd &end,
                                            const WebPageLimits &limits);

class WebPageTrial {
public:
    using Poster = std::function<void(std::function<void()>)>;
    struct Handlers {
        // The trial wants the style sheet or picture at the absolute address: answer it.
        std::function<void(const std::string &url)> wantsStyleSheet;
        std::function<void(const std::string &url)> wantsImage;
        // It has ended (outcomeOfTrial): last, once.
        std::function<void(Outcome<WebPageTrialMeasure> outcome)> ended;
    };

    // The status the trial program ends with when its memory runs out.
    static constexpr int outOfMemoryStatus = 3;
    // How long the trial may neither take processor time nor wait for an answer of the
    // caller's before it is ended as too slow.
    static constexpr double stallSeconds = 60;

    // web-page-trial beside the executable, else in the build tree's app folder; empty when
    // neither exists.
    static std::filesystem::path findProgram();
    // Starts the program found (findProgram) for a trial; an empty path cannot be started.
    static Outcome<std::unique_ptr<WebPageTrialProcess>>
    startProgram(const std::filesystem::path &program);

    // Starts the trial of the page under the limits, in the program started for it (or, from a
    // path, started now). A program that could not be started ends the trial at once (reported
    // through the poster like any end).
    WebPageTrial(Outcome<std::unique_ptr<WebPageTrialProcess>> started,
                 const WebPageTrialPage &page, const WebPageLimits &limits, Poster post,
                 Handlers handlers);
    WebPageTrial(const std::filesystem::path &program, const WebPageTrialPage &page,
                 const WebPageLimits &limits, Poster post, Handlers handlers);
    ~WebPageTrial();
    WebPageTrial(const WebPageTrial &) = delete;
    WebPageTrial &operator=(const WebPageTrial &) = delete;

    // The answers to its questions: a style sheet's text (null when it failed), a picture's size
    // in points (none when it failed).
    void answerStyleSheet(const std::string &url, const std::string *text);
    void answerImage(const std::string &url, std::optional<ui::Size> size);

    // The trial's process while it runs (for the tests that watch it); 0 when none started.
    pid_t processId() const { return _process; }

private:
    struct Conversation;

    void send(const std::string &url, std::string message);

    std::shared_ptr<Conversation> _conversation;
    pid_t _process = 0;
    std::thread _reaper;
};

} // namespace platform::web
