// The instrument program over a copy of the magnetometer bundle whose manual is a hostile page
// (HostilePages), run headless on the manual's tab until the page's load has ended: each page
// shows, or the tab's alert says it cannot be shown; the program ends, and within its memory
// (its page trials' memory counts too: a child's most is its parent's when it is the larger).
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/HostilePages.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

namespace delegatetest {
namespace {

class InstrumentHostileManualTest : public testing::Test, protected InstrumentManualRunFixture {};

TEST_F(InstrumentHostileManualTest, EachPageShowsOrIsRefusedWithTheAlertWithinMemory) {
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

    for (const testsupport::HostilePage &hostile : testsupport::hostilePages()) {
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

} // namespace
} // namespace delegatetest
