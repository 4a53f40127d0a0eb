// The instrument-frame program in a real window on an X server: its frame loop runs for a few
// seconds on the simulated device, and a scripted click on the mode button changes the mode the
// instrument keeps.
#include "tests/support/ChildProcess.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(InstrumentFrameWindowTest, AClickOnTheModeButtonChangesTheKeptMode) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    const std::string xdotool = testsupport::findOnPath("xdotool");
    if (xdotool.empty()) {
        GTEST_SKIP() << "no xdotool";
    }
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    const std::string printed = (output.path() / "printed.txt").string();
    // A 320 x 480 window: the instrument, 320 x 364, is centred (58 pixels from the top); the
    // mode button's middle lies at (0.78, 0.83) of it.
    // The click waits until the frame loop runs (for at most thirty seconds) and has laid the
    // window out.
    const std::string script =
        std::string("'") + INSTRUMENT_FRAME_PROGRAM + "' --size 320x480 --seconds 8 > '" + printed +
        "' & for i in $(seq 300); do grep -q running '" + printed +
        "' && break; sleep 0.1; done; sleep 1; '" + xdotool +
        "' search --sync --onlyvisible --name '^instrument$' mousemove --window %1 250 360 click "
        "1; wait $!";
    ASSERT_EQ(testsupport::runProgram({"/bin/sh", "-c", script}), 0);
    std::ifstream file(printed);
    std::stringstream text;
    text << file.rdbuf();
    // The magnetometer starts in its absolute mode showing the field strength; the button moves
    // it on to the relative mode, and the field-strength sub-mode stays.
    EXPECT_EQ(text.str(), "running\nmode 1 sub-mode 0\n");
}

} // namespace
