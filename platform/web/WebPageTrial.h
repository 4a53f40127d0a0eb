// The trial of a page before a web view shows it. The page's first build, layout and frame run in
// a program of the project's own, web-page-trial (WebPageTrialRun), one process for each page
// (started ahead of it: WebPageTrialProcess) and fed the page, its style sheets and its
// pictures' sizes through pipes (WebPageTrialMessage): what the page costs litehtml is measured
// there, where a page that loops, takes all the memory or crashes litehtml costs the program
// nothing. The trial runs under hard limits (WebPageLimits): the kernel kills it once it has
// taken its processor time (counted from its page's coming: trialReferenceLayouts layouts of
// the reference page, as the process measured them while it waited, or trialSeconds), and it
// may take trialBytes of memory beyond what it held when the page came (past that its
// allocations fail and it ends at once); a frame that would draw more than
// maximumDrawsPerFrame things is refused as well. Processor time, not the clock, is the
// measure, and it is counted in the machine's own pace, so that neither a busy machine nor a
// slow one refuses an ordinary page; the clock only stops a trial that has taken no processor
// time for trialStandstillSeconds while it waited for no answer (stopped, say).
//
// The trial takes the page in the process started ahead of it, or in one started at once. The
// process says when it has the page: what ends it before (a kill as it waited, a death as the page
// was written to it) is none of the page's doing, and a fresh process of the program takes the
// page instead, once. What ends it after is the page's refusal, said with what happened to the
// trial. However the process ends, the caller goes on: a write into the pipe of a process that has
// gone fails (its SIGPIPE is blocked on the thread that writes).
//
// The program is not a fork of the caller's: the caller is threaded (its windows, Mesa's
// threads, the fetcher's worker), and a fork's child could meet a lock some other thread held at
// the fork. It lies beside the caller's executable, or, for the tests, benchmarks and fuzz targets
// of the build tree, in the tree's app folder beside theirs. It runs in a process group of its
// own (a terminal's Ctrl+C goes to the caller, which ends the trial as it ends), dies with the
// caller (its parent-death signal is SIGKILL), writes nothing to the caller's standard error,
// and is reaped by a thread of the trial's, which also carries the messages, so that the
// caller's thread never waits for the trial. A process or a thread that cannot start (a limit of
// processes, ulimit -u) ends the trial saying which, and why.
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

// What a trial that laid the page out measured: its frame, the trial's processor time and most
// resident memory (its program's own included), and the processor time it could have taken.
struct WebPageTrialMeasure {
    WebPageTrialFrame frame;
    double seconds = 0;
    std::uint64_t peakResidentBytes = 0;
    double boundSeconds = 0;
};

// How a trial's process ended, as its reaper saw it.
struct WebPageTrialEnd {
    // Whether it said it had taken the page: until then, nothing that ends it is the page's doing.
    bool tookPage = false;
    // The processor time it said, as it took the page, that it may take.
    double boundSeconds = 0;
    // What it said last: the frame it drew or what litehtml threw; none when it said neither.
    std::optional<Outcome<WebPageTrialFrame>> said;
    // Its wait status, its processor time and its most resident memory.
    int status = 0;
    double seconds = 0;
    std::uint64_t peakResidentBytes = 0;
    // Why the reaper ended it: it took no processor time for too long while it waited for no
    // answer, or it said what it should not.
    bool stalled = false;
    bool garbled = false;
};

// The page's measure, or why it cannot be shown: what the trial passed, or what happened to it.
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
    // The status it ends with when it cannot start the thread that tries the page.
    static constexpr int noThreadStatus = 4;

    // web-page-trial beside the executable, else in the build tree's app folder, whether it may
    // be run or not (starting it says why not); empty when neither exists.
    static std::filesystem::path findProgram();
    // Starts the program found (findProgram) for a trial; an empty path cannot be started.
    static Outcome<std::unique_ptr<WebPageTrialProcess>>
    startProgram(const std::filesystem::path &program);

    // Starts the trial of the page under the limits, in the process of the program started
    // ahead for it when one is given, else in one started now. A program that cannot be
    // started, or a trial whose thread cannot start, ends the trial at once (reported through
    // the poster like any end).
    WebPageTrial(const std::filesystem::path &program, std::unique_ptr<WebPageTrialProcess> ahead,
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

    // The trial's process while it runs, the fresh one once it replaced the first (for the tests
    // that watch it); 0 when none started.
    pid_t processId() const;

private:
    struct Conversation;

    void send(const std::string &url, std::string message);

    std::shared_ptr<Conversation> _conversation;
    std::thread _reaper;
};

} // namespace platform::web
