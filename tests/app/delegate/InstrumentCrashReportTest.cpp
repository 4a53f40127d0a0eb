// The instrument's crash reports as a user meets them: the product's bundle names the
// identifiers, the running program is killed with SIGSEGV, and a report is left in the crashes
// folder whenever the machine reaches its network other than over a mobile-broadband modem (a
// wired or a wireless link), none while no link is up or the modem is the only one. Each run is
// a child process in a network namespace of its own, the links' kinds in a stand-in for the
// machine's list of interfaces.
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/LinksInANamespace.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

namespace fs = std::filesystem;
using testsupport::LinkKind;
using testsupport::TestLink;

constexpr int skipStatus = 77;

// The magnetometer product's state folder, as its bundle's identifier names it.
fs::path stateFolder(const fs::path &run) {
    return run / "state/org.example.zelvora";
}

// What the run left for its user: how it ended, and each crash report's last line.
std::string whatTheCrashLeft(const std::optional<int> &status, const fs::path &run) {
    std::ostringstream left;
    if (!status) {
        left << "no end\n";
    } else if (WIFSIGNALED(*status)) {
        left << "ended by SIG" << sigabbrev_np(WTERMSIG(*status)) << "\n";
    } else {
        left << "status " << WEXITSTATUS(*status) << "\n";
    }
    const fs::path crashes = stateFolder(run) / "crashes";
    if (!fs::exists(crashes)) {
        return left.str() + "no crashes folder\n";
    }
    for (const auto &report : fs::directory_iterator(crashes)) {
        std::string text = testsupport::contentsOf(report.path());
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        left << "a report ending in \"" << text.substr(text.rfind('\n') + 1) << "\"\n";
    }
    return left.str();
}

// In the child, its links made: the instrument run as a user runs it, killed once it shows its
// first frame.
std::string crashTheInstrument(const fs::path &run) {
    std::ofstream(run / "script.txt") << "screenshot ready.png\nwait 600\n";
    testsupport::ForegroundProgram program(
        testsupport::inEnvironment({{"XDG_CONFIG_HOME", (run / "config").string()},
                                    {"XDG_STATE_HOME", (run / "state").string()},
                                    {"XDG_DATA_HOME", (run / "data").string()},
                                    {"XDG_CACHE_HOME", (run / "cache").string()}},
                                   {INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                    std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source",
                                    "simulated", "--script", (run / "script.txt").string(),
                                    "--output-dir", run.string()}),
        run / "errors");
    if (!program.waitUntil([&] { return fs::exists(run / "ready.png"); },
                           std::chrono::seconds(60))) {
        return "no first frame: " + testsupport::contentsOf(run / "errors");
    }
    kill(program.pid(), SIGSEGV);
    return whatTheCrashLeft(program.waitForEnd(std::chrono::seconds(60)), run);
}

TEST(InstrumentCrashReportTest, AKilledInstrumentLeavesItsReportOnEveryLinkButAModemAlone) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take the faults for themselves";
    }
    const std::string reported = "ended by SIGSEGV\na report ending in \"end of report\"\n";
    const std::string notReported = "ended by SIGSEGV\nno crashes folder\n";
    const struct {
        const char *what;
        std::vector<TestLink> links;
        const std::string &left;
    } cases[] = {
        {"no link up", {{"eth1", LinkKind::wired, false, true, "192.0.2.1/24"}}, notReported},
        {"a wired link", {{"eth1", LinkKind::wired, true, true, "192.0.2.1/24"}}, reported},
        {"a wireless link", {{"wlan1", LinkKind::wireless, true, true, "192.0.2.1/24"}}, reported},
        {"a modem alone", {{"wwan1", LinkKind::modem, true, true, "192.0.2.1/24"}}, notReported},
        {"a modem and a wired link",
         {{"wwan1", LinkKind::modem, true, true, "192.0.2.1/24"},
          {"eth1", LinkKind::wired, true, true, "198.51.100.1/24"}},
         reported},
    };
    for (const auto &machine : cases) {
        SCOPED_TRACE(machine.what);
        const testsupport::TemporaryFolder run;
        const testsupport::ProgramEnd end = testsupport::runChildToEnd(
            [&] {
                if (!testsupport::makeLinksInANamespace(machine.links, run.path() / "sys") ||
                    !testsupport::layOverTheInterfaceList(run.path() / "sys")) {
                    _exit(skipStatus);
                }
                const std::string left = crashTheInstrument(run.path());
                std::fwrite(left.data(), 1, left.size(), stdout);
                std::fflush(stdout);
                _exit(0);
            },
            {}, std::chrono::seconds(180), machine.what);
        if (end.status == skipStatus) {
            GTEST_SKIP() << "needs root and iproute2 to make network and mount namespaces";
        }
        EXPECT_EQ(end.status, 0) << end.errors;
        EXPECT_EQ(end.output, machine.left);
    }
}

} // namespace
} // namespace delegatetest
