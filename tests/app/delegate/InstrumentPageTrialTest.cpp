// The page trial as a user meets it, through the instrument program over a copy of the bundle
// whose manual is a page made to pass one of the trial's bounds: a page litehtml would work on
// for hours, one that takes memory fast, one that crashes litehtml, one whose first frame draws
// too many things. In a real window each is refused with the tab's alert, and the program goes
// on (its other tabs show) and ends as the script ends. Told to end while a trial runs, the
// program ends by the signal within its three seconds, and the trial with it. And the trial
// itself failing (killed, stopped, a program in its place that fails) as a page larger than a
// pipe holds is written to it: the program goes on, says it, and ends as its script ends, its
// settings saved.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PageTrialProcesses.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>

namespace delegatetest {
namespace {

using testsupport::repeated;

// Whether the process's standard input is a pipe that holds all it can. The pipe is opened
// anew to be asked, and closed at once: a reader kept would keep it from breaking.
bool inputIsFull(pid_t process) {
    const int input = ::open(("/proc/" + std::to_string(process) + "/fd/0").c_str(),
                             O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0) {
        return false;
    }
    int queued = 0;
    const bool full =
        ::ioctl(input, FIONREAD, &queued) == 0 && queued == ::fcntl(input, F_GETPIPE_SZ);
    ::close(input);
    return full;
}

struct TrialPage {
    const char *name;
    std::string html;
    InstrumentManualRunFixture::Files files;
};

std::vector<TrialPage> trialPages() {
    const std::string table =
        "<table><tr><td colspan=1000>a" + repeated("<tr><td>b", 999) + "</table>";
    return {
        {"a million stray braces before a rule: hours of litehtml's work",
         "<link rel=stylesheet href=slow.css><p>x</p>",
         {{"slow.css", repeated("}", 1'000'000) + "p {}"}}},
        {"sixteen tables of a million cells", repeated(table, 16), {}},
        {"20,000 nested divisions, each closed",
         repeated("<div>", 20'000) + "x" + repeated("</div>", 20'000),
         {}},
        {"60,000 words a point high",
         "<p style=\"font-size:1px;line-height:1px;margin:0\">" + repeated("x ", 60'000) + "</p>",
         {}},
    };
}

class InstrumentPageTrialTest : public testing::Test, protected InstrumentManualRunFixture {
protected:
    bool settingsSaved() const {
        return std::filesystem::is_regular_file(folder.path() /
                                                "config/org.example.zelvora/UserDefaults.plist");
    }

    std::filesystem::path writeBundle(const TrialPage &page) {
        const std::filesystem::path bundle = folder.path() / "bundle";
        std::filesystem::remove_all(bundle);
        std::filesystem::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", bundle,
                              std::filesystem::copy_options::recursive);
        std::ofstream(bundle / "manual/index.html") << page.html;
        for (const auto &[name, text] : page.files) {
            std::ofstream(bundle / "manual" / name) << text;
        }
        return bundle;
    }
};

TEST_F(InstrumentPageTrialTest, EachPageIsRefusedInAWindowAndTheProgramGoesOn) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    for (const TrialPage &page : trialPages()) {
        SCOPED_TRACE(page.name);
        const std::filesystem::path bundle = writeBundle(page);
        const std::filesystem::path alert = folder.path() / "alert.png";
        const std::filesystem::path instrument = folder.path() / "instrument.png";
        std::filesystem::remove(alert);
        std::filesystem::remove(instrument);
        const std::filesystem::path script = folder.path() / "script.txt";
        // The alert's OK button, then the first tab.
        std::ofstream(script) << "wait 120 until loaded\nscreenshot " << alert.string()
                              << "\ntap 160 279\nwait 0.5\ntap 53 456\nwait 1\nscreenshot "
                              << instrument.string() << "\n";
        const testsupport::MeasuredRun run =
            testsupport::runMeasured({INSTRUMENT_PROGRAM, "--bundle", bundle.string(), "--source",
                                      "simulated", "--tab", "2", "--script", script.string()},
                                     180);
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        EXPECT_TRUE(showsAlert(picture(alert)));
        // The instrument's tab: no alert, and no longer the manual's white page.
        const platform::RgbaImage shown = picture(instrument);
        EXPECT_FALSE(showsAlert(shown));
        EXPECT_LT(count(shown, 0, 100, 320, 400,
                        [](platform::RgbaImage::Pixel pixel) {
                            return std::min({pixel.red, pixel.green, pixel.blue}) > 240;
                        }),
                  320 * 300 / 2);
    }
}

TEST_F(InstrumentPageTrialTest, ASignalDuringATrialEndsTheProgramAndTheTrial) {
    const std::filesystem::path bundle = writeBundle(trialPages().front());
    testsupport::ForegroundProgram program({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                            bundle.string(), "--source", "simulated", "--tab", "2",
                                            "--seconds", "120"},
                                           folder.path() / "errors.txt");
    std::set<pid_t> trials;
    ASSERT_TRUE(program.waitUntil(
        [&] {
            trials = testsupport::pageTrialsOf(program.pid());
            return !trials.empty();
        },
        std::chrono::seconds(120)));
    // Readable once the trial has ended.
    const int trialEnded = static_cast<int>(::syscall(SYS_pidfd_open, *trials.begin(), 0));
    ASSERT_GE(trialEnded, 0);
    // Timed from the moment the signal was last seen pending: the program took it in later.
    auto told = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_TRUE(testsupport::waitUntilSignalTakenIn(program.pid(), SIGTERM,
                                                    std::chrono::seconds(30), &told));
    const std::optional<int> status = program.waitForEnd(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_LT(std::chrono::steady_clock::now() - told, std::chrono::seconds(3));
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    // Killed with the program, at once.
    pollfd ended{trialEnded, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 1000), 1);
    ::close(trialEnded);
}

// Programs that stand in for the trial beside the program and fail as the manual's page is
// written to them (after a fresh one has failed as well, where the first failed before it had
// the page): each failure is the page's refusal, said in the tab's alert and the log with what
// happened to the trial, and the program goes on and ends as its script ends.
TEST_F(InstrumentPageTrialTest, ATrialThatFailsAsThePageIsWrittenIsSaidAndTheProgramGoesOn) {
    const std::string page = "<p>" + std::string(900'000, 'x') + "</p>";
    const std::filesystem::path beside = folder.path() / "program/web-page-trial";
    const struct {
        const char *name;
        std::string trial;
        bool runnable;
        std::string refusal;
    } cases[] = {
        {"one that may not be run", "#!/bin/sh\n", false,
         "its trial cannot start (" + beside.string() + ": Permission denied)."},
        {"one that reads a byte and closes its input",
         "#!/bin/sh\nhead -c 1 >/dev/null; exec 0<&- sleep 600\n", true,
         "its trial took no processor time for 5 s."},
        {"one killed as it reads", "#!/bin/sh\nhead -c 100000 >/dev/null; kill -KILL $$\n", true,
         "its trial ended before it took the page (Killed)."},
        {"one that answers what is no message",
         "#!/bin/sh\nhead -c 100000 >/dev/null; echo nonsense; exec sleep 600\n", true,
         "its trial said what it should not."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path() / "config");
        const testsupport::MeasuredRun run =
            showManual(page, {}, programBeside(c.trial, c.runnable).string());
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        EXPECT_TRUE(showsAlert(picture(frame())));
        EXPECT_NE(loggedLines.find("The page cannot be shown: " + c.refusal), std::string::npos)
            << loggedLines;
        EXPECT_TRUE(settingsSaved());
    }
}

// The program's own trial killed (by a user, or by the kernel short of memory) as a page larger
// than a pipe holds is written to it: the program goes on, a fresh trial takes the page, which
// shows, and the program ends as its script ends, its settings saved. The first trial stops
// itself before it reads anything, so that the test kills it with its input full.
TEST_F(InstrumentPageTrialTest, ATrialKilledAsThePageIsWrittenLeavesTheProgramRunning) {
    const std::filesystem::path stopped = folder.path() / "first-trial-stopped";
    const std::filesystem::path trial =
        std::filesystem::path(INSTRUMENT_PROGRAM).parent_path() / "web-page-trial";
    const std::filesystem::path program =
        programBeside("#!/bin/sh\nmkdir '" + stopped.string() + "' 2>/dev/null && kill -STOP $$\n" +
                      "exec '" + trial.string() + "' \"$@\"\n");
    // A comment litehtml passes over at once.
    const std::filesystem::path bundle = writeBundle(
        {"a page of 900 kB", "<!--" + std::string(900'000, 'x') + "--><p>Shown</p>", {}});
    const std::filesystem::path script = folder.path() / "script.txt";
    std::ofstream(script) << "wait 120 until loaded\nscreenshot " << frame().string() << "\n";
    testsupport::ForegroundProgram running({program.string(), "--headless", "--bundle",
                                            bundle.string(), "--source", "simulated", "--tab", "2",
                                            "--script", script.string()},
                                           folder.path() / "errors.txt");
    // The first trial, stopped, its input full of the page.
    pid_t first = 0;
    ASSERT_TRUE(running.waitUntil(
        [&] {
            for (const pid_t child : testsupport::childrenOf(running.pid())) {
                if (testsupport::processState(child) == 'T' && inputIsFull(child)) {
                    first = child;
                }
            }
            return first != 0;
        },
        std::chrono::seconds(120)));
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const std::optional<int> status = running.waitForEnd(std::chrono::seconds(180));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const platform::RgbaImage shown = picture(frame());
    EXPECT_FALSE(showsAlert(shown));
    EXPECT_GT(count(shown, 0, 100, 320, 400,
                    [](platform::RgbaImage::Pixel pixel) {
                        return std::min({pixel.red, pixel.green, pixel.blue}) > 240;
                    }),
              320 * 300 / 2)
        << "the page's white";
    EXPECT_TRUE(settingsSaved());
}

} // namespace
} // namespace delegatetest
