// The page trial as a user meets it, through the instrument program over a copy of the bundle
// whose manual is a page made to pass one of the trial's bounds: a page litehtml would work on
// for hours, one that takes memory fast, one that crashes litehtml, one whose first frame draws
// too many things. In a real window each is refused with the tab's alert, and the program goes
// on (its other tabs show) and ends as the script ends. Told to end while a trial runs, the
// program ends by the signal within its three seconds, and the trial with it.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PageTrialProcesses.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace delegatetest {
namespace {

using testsupport::repeated;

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

} // namespace
} // namespace delegatetest
