// The page trial as the web view runs it: the program started and fed the page, its questions
// for style sheets and pictures answered in turn, what it measured or passed said, and its
// process reaped at its end or killed and reaped when the trial goes. And how each end of the
// trial's process reads as what the page passed.
#include "platform/web/WebPageTrial.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <csignal>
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
         {Outcome<WebPageTrialFrame>(drawn), exited(0), 1.5, 80'000'000},
         ""},
        {"one thing more",
         {Outcome<WebPageTrialFrame>(tooMuch), exited(0), 1.5, 80'000'000},
         notShown + "it would draw more than 50000 things a frame."},
        {"killed by its processor-time bound",
         {std::nullopt, killedBy(SIGKILL), 3.01, 0},
         notShown + "it took more than 3 s to lay out."},
        {"past its processor-time limit",
         {std::nullopt, killedBy(SIGXCPU), 4.0, 0},
         notShown + "it took more than 3 s to lay out."},
        // Killed long before its time was up: by someone else (the kernel short of memory).
        {"killed early",
         {std::nullopt, killedBy(SIGKILL), 0.4, 0},
         notShown + "litehtml crashed on it (Killed)."},
        {"out of memory",
         {std::nullopt, exited(WebPageTrial::outOfMemoryStatus), 1.0, 0},
         notShown + "it needed more than 300 MB."},
        {"a crash",
         {std::nullopt, killedBy(SIGSEGV), 0.2, 0},
         notShown + "litehtml crashed on it (Segmentation fault)."},
        {"a sanitizer's report",
         {std::nullopt, exited(1), 0.2, 0},
         notShown + "litehtml crashed on it (exit status 1)."},
        {"litehtml threw",
         {Outcome<WebPageTrialFrame>(platform::Failure{"the words"}), exited(0), 0.1, 0},
         "the words"},
        {"made no progress for a minute",
         {std::nullopt, killedBy(SIGKILL), 0.1, 0, true},
         notShown + "it took more than 3 s to lay out."},
        {"said what it should not",
         {std::nullopt, killedBy(SIGKILL), 0.1, 0, false, true},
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
               WebPageLimits limits = {}) {
        trial = std::make_unique<WebPageTrial>(
            program, page, limits, [this](std::function<void()> block) { loop.post(block); },
            WebPageTrial::Handlers{
                [this](const std::string &url) {
                    asked.push_back("sheet " + url);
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
    EXPECT_EQ(asked, (std::vector<std::string>{"sheet file:/m/a.css", "sheet file:/m/b.css",
                                               "picture file:/m/p.png"}));
    EXPECT_EQ(ended->value().frame.height, 200 + 200 + 300);
    EXPECT_EQ(ended->value().frame.draws, 3u);
    EXPECT_GT(ended->value().seconds, 0);
    EXPECT_GT(ended->value().peakResidentBytes, 0u);
    // Its process, done, ends of itself, and is reaped though the trial has gone.
    const pid_t process = trial->processId();
    trial.reset();
    EXPECT_TRUE(loop.runUntil([process] { return reaped(process); }, 10));
}

TEST_F(WebPageTrialProcessTest, ATrialThatGoesKillsAndReapsItsProcess) {
    // Waits for its sheet for ever: nobody answers.
    sheets.clear();
    trial = std::make_unique<WebPageTrial>(
        WebPageTrial::findProgram(),
        WebPageTrialPage{"file:///m/index.html", "<link rel=stylesheet href=a.css>", 320, 430, 16},
        WebPageLimits{}, [this](std::function<void()> block) { loop.post(block); },
        WebPageTrial::Handlers{
            [this](const std::string &url) { asked.push_back(url); },
            {},
            [this](Outcome<WebPageTrialMeasure> outcome) { ended = std::move(outcome); }});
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
    // Waits for its sheet: its environment can be read meanwhile.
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

TEST_F(WebPageTrialProcessTest, AProgramThatCannotStartFailsThePage) {
    start("/nonexistent/web-page-trial", {"file:///m/index.html", "<p>x</p>", 320, 430, 16});
    ASSERT_TRUE(waitForEnd());
    ASSERT_FALSE(*ended);
    EXPECT_EQ(ended->error().rfind("The page cannot be shown: its trial cannot start (", 0), 0u)
        << ended->error();
}

} // namespace
