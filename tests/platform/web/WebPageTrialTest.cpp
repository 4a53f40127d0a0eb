// The page trial as the web view runs it: the program started and fed the page, its questions
// for style sheets and pictures answered in turn, what it measured or passed said, and its
// process reaped at its end or killed and reaped when the trial goes. And how each end of the
// trial's process reads as what the page passed.
#include "platform/web/WebPageTrial.h"

#include "platform/foundation/RunLoop.h"
#include "platform/web/ReferencePage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/wait.h>

using namespace platform::web;
using platform::Outcome;

namespace {

// A wait status as the kernel makes it: an exit with the code, or an end by the signal.
int exited(int code) {
    return code << 8;
}
int killedBy(int signal) {
    return signal;
}

// Whether the process is gone, reaped: not even a zombie is left.
bool reaped(pid_t process) {
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

TEST(WebPageTrialTest, EachEndOfTheTrialSaysWhatThePagePassed) {
    const WebPageLimits limits;
    const WebPageTrialFrame drawn{50'000, 2'000};
    const WebPageTrialFrame tooMuch{50'001, 2'000};
    const std::string notShown = "The page cannot be shown: ";
    const struct {
        const char *name;
        WebPageTrialEnd end;
        // The refusal; empty when the page passed.
        std::string refusal;
    } cases[] = {
        {"laid out, as many things drawn as a frame may have",
         {true, 3, Outcome<WebPageTrialFrame>(drawn), exited(0), 1.5, 80'000'000},
         ""},
        {"one thing more",
         {true, 3, Outcome<WebPageTrialFrame>(tooMuch), exited(0), 1.5, 80'000'000},
         notShown + "it would draw more than 50000 things a frame."},
        {"killed by its processor-time bound",
         {true, 3, std::nullopt, killedBy(SIGKILL), 3.01, 0},
         notShown + "it took more than 3 s to lay out."},
        {"past its processor-time limit",
         {true, 3, std::nullopt, killedBy(SIGXCPU), 4.0, 0},
         notShown + "it took more than 3 s to lay out."},
        // A bound the trial measured on the machine, said to a tenth of a second.
        {"killed by a bound in the machine's pace",
         {true, 4.2371, std::nullopt, killedBy(SIGKILL), 4.25, 0},
         notShown + "it took more than 4.2 s to lay out."},
        {"killed by a user short of a bound in the machine's pace",
         {true, 4.2371, std::nullopt, killedBy(SIGKILL), 3.5, 0},
         notShown + "its trial was killed (Killed)."},
        // Killed long before its time was up: by a user, or the kernel short of memory.
        {"killed early",
         {true, 3, std::nullopt, killedBy(SIGKILL), 0.4, 0},
         notShown + "its trial was killed (Killed)."},
        {"told to end",
         {true, 3, std::nullopt, killedBy(SIGTERM), 0.4, 0},
         notShown + "its trial was killed (Terminated)."},
        {"out of memory",
         {true, 3, std::nullopt, exited(WebPageTrial::outOfMemoryStatus), 1.0, 0},
         notShown + "it needed more than 300 MB."},
        {"a crash",
         {true, 3, std::nullopt, killedBy(SIGSEGV), 0.2, 0},
         notShown + "litehtml crashed on it (Segmentation fault)."},
        {"an abort",
         {true, 3, std::nullopt, killedBy(SIGABRT), 0.2, 0},
         notShown + "litehtml crashed on it (Aborted)."},
        {"a sanitizer's report",
         {true, 3, std::nullopt, exited(1), 0.2, 0},
         notShown + "litehtml crashed on it (exit status 1)."},
        {"ended well, and said nothing",
         {true, 3, std::nullopt, exited(0), 0.2, 0},
         notShown + "its trial ended without answering."},
        {"litehtml threw",
         {true, 3, Outcome<WebPageTrialFrame>(platform::Failure{"the words"}), exited(0), 0.1, 0},
         "the words"},
        // Before it had the page, nothing is the page's doing: this is said once a fresh
        // process has failed too.
        {"killed before it took the page",
         {false, 0, std::nullopt, killedBy(SIGKILL), 0.1, 0},
         notShown + "its trial ended before it took the page (Killed)."},
        {"ended before it took the page",
         {false, 0, std::nullopt, exited(0), 0.1, 0},
         notShown + "its trial ended before it took the page (exit status 0)."},
        {"no thread for the page",
         {false, 0, std::nullopt, exited(WebPageTrial::noThreadStatus), 0.1, 0},
         notShown +
             "its trial cannot start (no thread for the page: Resource temporarily unavailable)."},
        {"took no processor time for too long",
         {true, 3, std::nullopt, killedBy(SIGKILL), 0.1, 0, true},
         notShown + "its trial took no processor time for 5 s."},
        {"said what it should not",
         {true, 3, std::nullopt, killedBy(SIGKILL), 0.1, 0, false, true},
         notShown + "its trial said what it should not."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome<WebPageTrialMeasure> outcome = outcomeOfTrial(c.end, limits);
        if (c.refusal.empty()) {
            ASSERT_TRUE(outcome) << outcome.error();
            EXPECT_EQ(outcome.value().frame.draws, c.end.said->value().draws);
        } else {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), c.refusal);
        }
    }
}

TEST(WebPageTrialTest, TheTrialsEnvironmentAsksForHugePagesAfterTheCallersTunables) {
    const std::string ours = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    const struct {
        const char *name;
        std::vector<const char *> caller;
        std::vector<std::string> trial;
    } cases[] = {
        {"no tunables", {"HOME=/h", "PATH=/bin"}, {"HOME=/h", "PATH=/bin", ours}},
        {"tunables of the caller's",
         {"GLIBC_TUNABLES=glibc.malloc.check=3", "HOME=/h"},
         {"HOME=/h", ours + ":glibc.malloc.check=3"}},
        // glibc takes the last setting of a tunable: the caller's.
        {"the caller's own setting of huge pages",
         {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"},
         {ours + ":glibc.malloc.hugetlb=0"}},
        {"tunables set empty", {"GLIBC_TUNABLES=", "HOME=/h"}, {"HOME=/h", ours}},
        {"a variable whose name only begins alike",
         {"GLIBC_TUNABLES_NOTE=x"},
         {"GLIBC_TUNABLES_NOTE=x", ours}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char *> environment = c.caller;
        environment.push_back(nullptr);
        EXPECT_EQ(trialEnvironment(environment.data()), c.trial);
    }
}

// The trial of a page whose sheet imports another and whose picture's size sets its layout.
class WebPageTrialProcessTest : public ::testing::Test {
protected:
    void start(const std::filesystem::path &program, const WebPageTrialPage &page,
               WebPageLimits limits = {}, std::unique_ptr<WebPageTrialProcess> ahead = nullptr) {
        trial = std::make_unique<WebPageTrial>(
            program, std::move(ahead), page, limits,
            [this](std::function<void()> block) { loop.post(block); },
            WebPageTrial::Handlers{
                [this](const std::string &url) {
                    asked.push_back("sheet " + url);
                    if (!answeringSheets) {
                        return;
                    }
                    const auto found = sheets.find(url);
                    trial->answerStyleSheet(url, found != sheets.end() ? &found->second : nullptr);
                },
                [this](const std::string &url) {
                    asked.push_back("picture " + url);
                    trial->answerImage(url, platform::ui::Size{100, 300});
                },
                [this](Outcome<WebPageTrialMeasure> outcome) { ended = std::move(outcome); }});
    }

    bool waitForEnd() {
        return loop.runUntil([this] { return ended.has_value(); }, 60);
    }

    platform::RunLoop loop;
    std::map<std::string, std::string> sheets;
    // Cleared, the trial waits for its first sheet for ever: its process stays to be looked at.
    bool answeringSheets = true;
    std::vector<std::string> asked;
    std::optional<Outcome<WebPageTrialMeasure>> ended;
    std::unique_ptr<WebPageTrial> trial;
};

TEST_F(WebPageTrialProcessTest, AsksForWhatLitehtmlNamesAndMeasuresTheFirstFrame) {
    // Addresses as litehtml resolves them on a file: page, with one slash.
    sheets["file:/m/a.css"] = "@import url(b.css); body { margin: 0 }";
    sheets["file:/m/b.css"] = "div { height: 200px; background: #ff0000 } img { display: block }";
    // Two boxes of 200 points and the picture of 300 below them; the view is 430 high, so its
    // frame draws the two boxes' backgrounds and the picture, which begins in it.
    start(WebPageTrial::findProgram(),
          {"file:///m/index.html",
           "<link rel=stylesheet href=a.css><div></div><div></div><img src=p.png>", 320, 430, 16});
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(*ended) << ended->error();
    // The page's own sheet and picture as the page is read, the sheet's import as it is read.
    EXPECT_EQ(asked, (std::vector<std::string>{"sheet file:/m/a.css", "picture file:/m/p.png",
                                               "sheet file:/m/b.css"}));
    EXPECT_EQ(ended->value().frame.height, 200 + 200 + 300);
    EXPECT_EQ(ended->value().frame.draws, 3u);
    EXPECT_GT(ended->value().seconds, 0);
    EXPECT_GT(ended->value().peakResidentBytes, 0u);
    // Its process, done, ends of itself, and is reaped though the trial has gone.
    const pid_t process = trial->processId();
    trial.reset();
    EXPECT_TRUE(loop.runUntil([process] { return reaped(process); }, 10));
}

// Every sheet the page links and every picture its img elements show is asked for before the
// first sheet is answered, each once, resolved as litehtml resolves it (against the base
// element's address from that element on): a slow server holds them all up together, not one
// after another. A link of another rel or without an address asks for nothing.
TEST_F(WebPageTrialProcessTest, AsksForThePagesLinkedSheetsAndPicturesBeforeTheFirstAnswer) {
    answeringSheets = false;
    start(WebPageTrial::findProgram(),
          {"file:///m/index.html",
           "<html><head><link rel=stylesheet href=a.css><link rel=icon href=i.png>"
           "<link rel=stylesheet href=\"\"><link rel=stylesheet href=a.css>"
           "<base href=\"http://example.org/other/\"><link rel=stylesheet href=b.css>"
           "</head><body><img src=p.png><p><img src=\"/q.png\"></p></body></html>",
           320, 430, 16});
    const std::vector<std::string> expected{
        "sheet file:/m/a.css", "sheet http://example.org/other/b.css",
        "picture http://example.org/other/p.png", "picture http://example.org/q.png"};
    ASSERT_TRUE(loop.runUntil([&] { return asked.size() >= expected.size(); }, 60))
        << testing::PrintToString(asked);
    EXPECT_EQ(asked, expected);
    answeringSheets = true;
    for (const char *sheet : {"file:/m/a.css", "http://example.org/other/b.css"}) {
        trial->answerStyleSheet(sheet, nullptr);
    }
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(*ended) << ended->error();
    EXPECT_EQ(asked, expected) << "nothing asked twice";
}

// The trial's processor time counted in layouts of the reference page, as its process measured
// them before the page came: the reference page passes under a bound of a few of them, the same
// page's content twelve times over (its sheet's rules twelve times, over twelve times its
// elements) is refused, saying the bound in seconds that the trial measured.
TEST_F(WebPageTrialProcessTest, TheBoundIsCountedInLayoutsOfTheReferencePage) {
    const WebPageLimits limits{.trialReferenceLayouts = 4};
    const std::string reference = referencePage();
    start(WebPageTrial::findProgram(), {"file:///m/reference.html", reference, 320, 480, 16},
          limits);
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(*ended) << ended->error();
    const double bound = ended->value().boundSeconds;
    EXPECT_GT(bound, 0);

    ended.reset();
    start(WebPageTrial::findProgram(),
          {"file:///m/twelve.html", testsupport::repeated(reference, 12), 320, 480, 16}, limits);
    ASSERT_TRUE(waitForEnd());
    ASSERT_FALSE(*ended);
    const std::string refusal = "The page cannot be shown: it took more than ";
    ASSERT_EQ(ended->error().rfind(refusal, 0), 0u) << ended->error();
    // Measured again by another process: near, not the same.
    const double said = std::strtod(ended->error().c_str() + refusal.size(), nullptr);
    EXPECT_GT(said, 0);
    EXPECT_LT(said, 10 * bound) << ended->error();
}

TEST_F(WebPageTrialProcessTest, ATrialThatGoesKillsAndReapsItsProcess) {
    answeringSheets = false;
    start(WebPageTrial::findProgram(),
          {"file:///m/index.html", "<link rel=stylesheet href=a.css>", 320, 430, 16});
    ASSERT_TRUE(loop.runUntil([this] { return !asked.empty(); }, 60));
    const pid_t process = trial->processId();
    ASSERT_GT(process, 0);
    EXPECT_FALSE(reaped(process));
    trial.reset();
    EXPECT_TRUE(reaped(process));
    loop.runFor(0.1);
    EXPECT_FALSE(ended) << "nothing is said once the trial is gone";
}

TEST_F(WebPageTrialProcessTest, TheTrialsProcessRunsWithHugePagesForItsHeap) {
    // Waits for its sheet: its environment can be read meanwhile. Answered, its process could
    // end before its environment is read.
    answeringSheets = false;
    start(WebPageTrial::findProgram(),
          {"file:///m/index.html", "<link rel=stylesheet href=a.css>", 320, 430, 16});
    ASSERT_TRUE(loop.runUntil([this] { return !asked.empty(); }, 60));
    std::ifstream file("/proc/" + std::to_string(trial->processId()) + "/environ");
    std::vector<std::string> tunables;
    for (std::string variable; std::getline(file, variable, '\0');) {
        if (variable.starts_with("GLIBC_TUNABLES=")) {
            tunables.push_back(variable);
        }
    }
    ASSERT_EQ(tunables.size(), 1u);
    EXPECT_EQ(tunables[0].rfind("GLIBC_TUNABLES=glibc.malloc.hugetlb=1", 0), 0u) << tunables[0];
}

TEST_F(WebPageTrialProcessTest, AProgramThatCannotStartFailsThePageSayingWhy) {
    testsupport::TemporaryFolder folder;
    const std::filesystem::path unrunnable = folder.path() / "web-page-trial";
    std::ofstream(unrunnable) << "#!/bin/sh\n";
    std::filesystem::permissions(unrunnable, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);
    const std::string cannotStart = "The page cannot be shown: its trial cannot start (";
    const struct {
        std::filesystem::path program;
        std::string refusal;
    } cases[] = {
        {"", cannotStart + "no web-page-trial beside the program)."},
        {"/nonexistent/web-page-trial",
         cannotStart + "/nonexistent/web-page-trial: No such file or directory)."},
        {unrunnable, cannotStart + unrunnable.string() + ": Permission denied)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        ended.reset();
        start(c.program, {"file:///m/index.html", "<p>x</p>", 320, 430, 16});
        ASSERT_TRUE(waitForEnd());
        ASSERT_FALSE(*ended);
        EXPECT_EQ(ended->error(), c.refusal);
    }
}

// The process started ahead of the page, killed or stopped (by a user, or by the system short
// of memory) before the page came: none of the page's doing. A fresh process takes the page, and
// it passes.
TEST_F(WebPageTrialProcessTest, AProcessThatGaveUpBeforeThePageCameIsReplaced) {
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(::strsignal(signal));
        Outcome<std::unique_ptr<WebPageTrialProcess>> ahead =
            WebPageTrial::startProgram(WebPageTrial::findProgram());
        ASSERT_TRUE(ahead) << ahead.error();
        const pid_t first = ahead.value()->processId();
        ASSERT_EQ(::kill(first, signal), 0);
        ASSERT_TRUE(loop.runUntil(
            [&] {
                return signal == SIGKILL ? !ahead.value()->waiting()
                                         : testsupport::processState(first) == 'T';
            },
            60));
        ended.reset();
        start(WebPageTrial::findProgram(),
              {"file:///m/index.html",
               "<body style=\"margin:0\"><div style=\"height:300px\"></div></body>", 320, 430, 16},
              {}, std::move(ahead).value());
        ASSERT_TRUE(waitForEnd());
        ASSERT_TRUE(*ended) << ended->error();
        EXPECT_EQ(ended->value().frame.height, 300);
        EXPECT_NE(trial->processId(), first);
        EXPECT_TRUE(reaped(first));
    }
}

// Programs that stand in for the trial's and fail, each at a moment of its own, as a page larger
// than a pipe holds is written to them: each end is the page's refusal, saying what happened to
// the trial, and the caller goes on (a write into the pipe of a process that has gone raises no
// SIGPIPE here). One that fails before it has taken the page is replaced, once, by a fresh
// process of the program, which fails as well.
TEST_F(WebPageTrialProcessTest, ATrialThatFailsAsThePageIsWrittenRefusesItAndTheCallerGoesOn) {
    testsupport::TemporaryFolder folder;
    const std::filesystem::path program = folder.path() / "web-page-trial";
    const std::filesystem::path starts = folder.path() / "starts";
    const std::string page = "<p>" + std::string(1'000'000, 'x') + "</p>";
    const std::string notShown = "The page cannot be shown: ";
    const std::string stoodStill = notShown + "its trial took no processor time for 2 s.";
    // What the program does after it has noted its start; tookPage says that it has taken the
    // page, under a bound of 3 s.
    const std::string tookPage = "printf 't\\001\\001\\000\\000\\000\\000\\000\\000\\0003'";
    const struct {
        const char *name;
        std::string script;
        std::string refusal;
        int starts;
    } cases[] = {
        {"reads nothing and ends", "exit 0",
         notShown + "its trial ended before it took the page (exit status 0).", 2},
        {"reads part of the page and is killed", "head -c 100000 >/dev/null; kill -KILL $$",
         notShown + "its trial ended before it took the page (Killed).", 2},
        {"reads part of the page, closes its input and waits",
         "head -c 100000 >/dev/null; exec 0<&- sleep 600", stoodStill, 2},
        {"reads part of the page and stops", "head -c 100000 >/dev/null; kill -STOP $$", stoodStill,
         2},
        {"answers what is no message", "head -c 100000 >/dev/null; echo nonsense; exec sleep 600",
         notShown + "its trial said what it should not.", 1},
        {"takes the page saying no bound", "printf 't\\000'; exec sleep 600",
         notShown + "its trial said what it should not.", 1},
        {"takes the page and ends without answering", "head -c 100000 >/dev/null; " + tookPage,
         notShown + "its trial ended without answering.", 1},
        {"takes the page and is killed", tookPage + "; kill -KILL $$",
         notShown + "its trial was killed (Killed).", 1},
        {"takes the page and crashes", tookPage + "; kill -SEGV $$",
         notShown + "litehtml crashed on it (Segmentation fault).", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(starts);
        std::ofstream(program) << "#!/bin/sh\nulimit -c 0\necho >>'" << starts.string() << "'\n"
                               << c.script << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ended.reset();
        start(program, {"file:///m/index.html", page, 320, 430, 16},
              WebPageLimits{.trialStandstillSeconds = 2});
        ASSERT_TRUE(waitForEnd());
        ASSERT_FALSE(*ended);
        EXPECT_EQ(ended->error(), c.refusal);
        EXPECT_EQ(std::ranges::count(testsupport::contentsOf(starts), '\n'), c.starts)
            << "processes started";
        EXPECT_TRUE(reaped(trial->processId()));
    }
}

// Under a limit of processes (ulimit -u), a process or thread of the trial that cannot start
// ends the trial saying which and why, and the caller goes on: the trial's program, the thread
// that watches it, the program's own thread for the page (in the process started ahead and in
// the fresh one that replaces it).
TEST_F(WebPageTrialProcessTest, UnderALimitOfProcessesTheTrialSaysWhatCouldNotStart) {
    if (!testsupport::isUnprivilegedChild()) {
        testsupport::runTestAsUnprivilegedUser();
        return;
    }
    using testsupport::ScopedProcessLimit;
    using testsupport::tasksOfThisUser;
    const std::filesystem::path program = WebPageTrial::findProgram();
    const WebPageTrialPage page{"file:///m/index.html", "<p>x</p>", 320, 430, 16};
    const std::string cannotStart = "The page cannot be shown: its trial cannot start (";
    const std::string why = std::string(": ") + std::strerror(EAGAIN) + ").";
    const auto refusal = [this] {
        EXPECT_TRUE(waitForEnd());
        EXPECT_TRUE(ended && !*ended);
        return ended && !*ended ? ended->error() : std::string();
    };
    {
        SCOPED_TRACE("no process for the program");
        const ScopedProcessLimit limit(tasksOfThisUser());
        start(program, page);
        EXPECT_EQ(refusal(), cannotStart + program.string() + why);
    }
    {
        SCOPED_TRACE("no thread to watch it");
        ended.reset();
        const ScopedProcessLimit limit(tasksOfThisUser() + 1);
        start(program, page);
        EXPECT_EQ(refusal(), cannotStart + "no thread to watch it" + why);
        EXPECT_TRUE(reaped(trial->processId()));
    }
    {
        SCOPED_TRACE("no thread for the page");
        ended.reset();
        const rlim_t tasks = tasksOfThisUser();
        Outcome<std::unique_ptr<WebPageTrialProcess>> ahead = platform::Failure{""};
        {
            // The process takes this limit with it: no room for its thread.
            const ScopedProcessLimit limit(tasks + 1);
            ahead = WebPageTrial::startProgram(program);
        }
        ASSERT_TRUE(ahead) << ahead.error();
        // Room for the thread that watches it, and for the fresh process, but not its thread.
        const ScopedProcessLimit limit(tasks + 2);
        start(program, page, {}, std::move(ahead).value());
        EXPECT_EQ(refusal(), cannotStart + "no thread for the page" + why);
        EXPECT_TRUE(reaped(trial->processId()));
    }
}

// A trial that waits for a style sheet of the caller's is not standing still, however long the
// answer takes; one stopped (SIGSTOP) as its answer comes is ended, saying so.
TEST_F(WebPageTrialProcessTest, AStoppedTrialIsEndedButOneWaitingForAnAnswerIsNot) {
    struct Asking {
        std::unique_ptr<WebPageTrial> trial;
        std::vector<std::string> asked;
        std::optional<Outcome<WebPageTrialMeasure>> ended;
    };
    Asking waiting;
    Asking stopped;
    for (Asking *asking : {&waiting, &stopped}) {
        asking->trial = std::make_unique<WebPageTrial>(
            WebPageTrial::findProgram(),
            WebPageTrialPage{"file:///m/index.html", "<link rel=stylesheet href=a.css><p>x</p>",
                             320, 430, 16},
            WebPageLimits{}, [this](std::function<void()> block) { loop.post(block); },
            WebPageTrial::Handlers{
                [asking](const std::string &url) { asking->asked.push_back(url); },
                {},
                [asking](Outcome<WebPageTrialMeasure> outcome) {
                    asking->ended = std::move(outcome);
                }});
    }
    ASSERT_TRUE(
        loop.runUntil([&] { return !waiting.asked.empty() && !stopped.asked.empty(); }, 60));
    const pid_t process = stopped.trial->processId();
    ASSERT_EQ(::kill(process, SIGSTOP), 0);
    ASSERT_TRUE(loop.runUntil([&] { return testsupport::processState(process) == 'T'; }, 60));
    const std::string sheet = "p { margin: 0 }";
    stopped.trial->answerStyleSheet(stopped.asked.front(), &sheet);
    ASSERT_TRUE(loop.runUntil([&] { return stopped.ended.has_value(); }, 60));
    ASSERT_FALSE(*stopped.ended);
    EXPECT_EQ(stopped.ended->error(),
              "The page cannot be shown: its trial took no processor time for 5 s.");
    EXPECT_TRUE(reaped(process));
    // It has waited for its answer longer meanwhile.
    EXPECT_FALSE(waiting.ended);
    waiting.trial->answerStyleSheet(waiting.asked.front(), &sheet);
    ASSERT_TRUE(loop.runUntil([&] { return waiting.ended.has_value(); }, 60));
    EXPECT_TRUE(*waiting.ended) << waiting.ended->error();
}

} // namespace
