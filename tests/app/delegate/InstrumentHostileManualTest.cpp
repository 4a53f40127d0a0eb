// The instrument program over a copy of the magnetometer bundle whose manual is a hostile page
// (HostilePages), run headless on the manual's tab until the page's load has ended: each page
// shows, or the tab's alert says it cannot be shown; the program ends, and within its memory
// (its page trials' memory counts too: a child's most is its parent's when it is the larger).
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/HostilePages.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace delegatetest {
namespace {

// The pages are dealt out in turn to a few shares, each a suite of its own and so a test of its
// own for CTest, which runs them side by side: one after another, the pages take minutes, more
// than a test's time on a busy machine.
constexpr std::size_t shares = 6;

class InstrumentHostileManualTest : public testing::TestWithParam<std::size_t>,
                                    protected InstrumentManualRunFixture {};

TEST_P(InstrumentHostileManualTest, EachPageShowsOrIsRefusedWithTheAlertWithinMemory) {
    // Under the sanitizers a trial's memory is not bounded (their runtimes reserve terabytes of
    // address space) and their pace turns refusals for memory into refusals for time: what is
    // left to see here, each page shown or refused, the view's own table sees in every build.
    // The program's memory with each page is the plain build's to check.
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the program's memory with each page is checked in the plain build";
    }
    // The program with its own manual.
    const testsupport::MeasuredRun own = showManual("");
    ASSERT_EQ(own.status, 0);
    EXPECT_FALSE(showsAlert(picture(frame())));
    const long limitKiB = std::max(512L * 1024, own.maximumResidentKiB + 400L * 1024);

    const std::vector<testsupport::HostilePage> pages = testsupport::hostilePages();
    for (std::size_t index = GetParam(); index < pages.size(); index += shares) {
        const testsupport::HostilePage &hostile = pages[index];
        SCOPED_TRACE(hostile.name);
        Files files{{"hostile.css", hostile.styleSheet}};
        files.insert(files.end(), hostile.moreStyleSheets.begin(), hostile.moreStyleSheets.end());
        testsupport::writeTile(folder.path());
        std::ifstream tile(folder.path() / "tile.png", std::ios::binary);
        files.emplace_back("tile.png", std::string(std::istreambuf_iterator<char>(tile),
                                                   std::istreambuf_iterator<char>()));
        const testsupport::MeasuredRun run = showManual(hostile.html, files);
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        EXPECT_LT(run.maximumResidentKiB, limitKiB);
        EXPECT_EQ(showsAlert(picture(frame())), !hostile.shown()) << loggedLines;
    }
}

INSTANTIATE_TEST_SUITE_P(Share0, InstrumentHostileManualTest, testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Share1, InstrumentHostileManualTest, testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Share2, InstrumentHostileManualTest, testing::Values(2));
INSTANTIATE_TEST_SUITE_P(Share3, InstrumentHostileManualTest, testing::Values(3));
INSTANTIATE_TEST_SUITE_P(Share4, InstrumentHostileManualTest, testing::Values(4));
INSTANTIATE_TEST_SUITE_P(Share5, InstrumentHostileManualTest, testing::Values(5));
static_assert(shares == 6, "one suite for each share");

} // namespace
} // namespace delegatetest
