// The instrument program's manual tab over a manual from a local server (the bundle's M_DOC_LINK
// naming it), headless until the page's load has ended: a manual whose sheets and pictures partly
// lie on a server that never answers shows with the rest, each missing one named in the log; a
// server that fails the page is said in the tab's alert with what happened.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/LocalTestServer.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ServedProductBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace delegatetest {
namespace {

const std::filesystem::path messageReferences = VORLUND_SOURCE_DIR "/tests/app/delegate/messages";

class InstrumentRemoteManualTest : public testing::Test, protected InstrumentManualRunFixture {
protected:
    // The program on the manual tab of the bundle until the page's load has ended, its frame
    // then written.
    testsupport::MeasuredRun showManualOf(const std::filesystem::path &bundle) {
        const std::filesystem::path script = folder.path() / "script.txt";
        std::ofstream(script) << "wait 120 until loaded\nscreenshot " << frame().string() << "\n";
        loggedLines.clear();
        return testsupport::runMeasured({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                         bundle.string(), "--source", "simulated", "--tab", "2",
                                         "--script", script.string()},
                                        180, &loggedLines);
    }
};

TEST_F(InstrumentRemoteManualTest, AManualShowsWithoutWhatASilentServerHoldsNamingIt) {
    const std::filesystem::path silentLog = folder.path() / "silent.log";
    const testsupport::LocalTestServer silent({"silent", "--log", silentLog.string()});
    std::string page;
    {
        std::ifstream shipped(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer/manual/index.html");
        page.assign(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>());
    }
    const std::vector<std::string> missing{silent.url("/a.css"), silent.url("/b.css"),
                                           silent.url("/a.png"), silent.url("/b.png")};
    page.insert(page.find("</head>"), "<link rel=\"stylesheet\" href=\"" + missing[0] +
                                          "\"><link rel=\"stylesheet\" href=\"" + missing[1] +
                                          "\">");
    page.insert(page.find("</body>"),
                "<img src=\"" + missing[2] + "\"><img src=\"" + missing[3] + "\">");
    const testsupport::ServedProductBundle served(writeManualBundle(page),
                                                  folder.path() / "served");

    const testsupport::MeasuredRun run = showManualOf(served.path());
    ASSERT_EQ(run.status, 0) << loggedLines;
    const platform::RgbaImage shown = picture(frame());
    EXPECT_FALSE(showsAlert(shown)) << loggedLines;
    // The manual's own sheet: its title band under the navigation bar.
    EXPECT_TRUE(
        testsupport::closeTo(shown.pixel(300, 20 + 44 + 5), testsupport::pixelOf(0x203c64ff)));
    for (const std::string &url : missing) {
        EXPECT_EQ(loggedLinesWith(": the " +
                                  std::string(url.ends_with(".css") ? "style sheet " : "picture ") +
                                  url +
                                  " is not loaded: The server did not begin to answer "
                                  "within 5 s."),
                  1)
            << loggedLines;
    }
}

TEST_F(InstrumentRemoteManualTest, AServerThatCutsItsHeadersShortIsSaidInTheAlert) {
    const testsupport::LocalTestServer faults({"http"});
    const std::filesystem::path bundle = writeManualBundle("");
    std::string settings;
    {
        std::ifstream input(bundle / "Info.plist");
        settings.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    }
    const std::string link = "<string>manual/index.html</string>";
    ASSERT_NE(settings.find(link), std::string::npos);
    settings.replace(settings.find(link), link.size(),
                     "<string>" + faults.url("/cut-headers") + "</string>");
    std::ofstream(bundle / "Info.plist") << settings;

    const testsupport::MeasuredRun run = showManualOf(bundle);
    ASSERT_EQ(run.status, 0) << loggedLines;
    EXPECT_TRUE(testsupport::matchesReference(belowStatusBar(picture(frame())), messageReferences,
                                              "manual-headers-cut.png"));
    EXPECT_EQ(loggedLinesWith("cannot load " + faults.url("/cut-headers") +
                              ": The server closed the connection in the middle of its headers."),
              1)
        << loggedLines;
}

} // namespace
} // namespace delegatetest
