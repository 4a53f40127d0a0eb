// An alert of the instrument program answered with a desktop dialog's keys, in a real window on
// an X server of the test's own: the manual's tab says in its alert that the manual cannot be
// read, and Return (its default button) or Escape (its cancel button, here its only one) takes
// the alert away. What the X server shows of the window is what is checked.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace delegatetest {
namespace {

using testsupport::waitFor;

constexpr std::chrono::seconds deadline{120};

class InstrumentAlertKeysTest : public testing::Test, protected InstrumentManualRunFixture {};

TEST_F(InstrumentAlertKeysTest, ReturnAndEscapeAnswerTheAlert) {
    for (const char *key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
        if (!desktop.notRunReason().empty()) {
            GTEST_SKIP() << desktop.notRunReason();
        }
        // A manual whose page is not there: the tab's alert comes up as the tab shows.
        const std::filesystem::path bundle = writeManualBundle("<p>gone</p>");
        std::filesystem::remove(bundle / "manual/index.html");
        const std::filesystem::path shot = folder.path() / "alert.png";
        std::filesystem::remove(shot);
        const std::filesystem::path script = folder.path() / "script.txt";
        std::ofstream(script) << "wait 120 until loaded\nscreenshot " << shot.string()
                              << "\nwait 600 until tap\n";
        testsupport::StartedProgram program({INSTRUMENT_PROGRAM, "--bundle", bundle.string(),
                                             "--source", "simulated", "--tab", "2", "--script",
                                             script.string()});
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(shot); }, deadline));
        ASSERT_TRUE(showsAlert(picture(shot)));
        const unsigned long window = desktop.windowOf(program.pid(), "Zelvora");
        ASSERT_NE(window, 0u);
        const auto seen = [&] {
            return desktop.reader().pixels(window).value_or(platform::RgbaImage());
        };
        ASSERT_TRUE(waitFor([&] { return showsAlert(seen()); }, deadline));

        // The keys to the window without a click, which the alert would take.
        desktop.xdotool("windowfocus --sync " + std::to_string(window));
        ASSERT_TRUE(waitFor([&] { return desktop.reader().focusedWindow() == window; }, deadline));
        desktop.xdotool(std::string("key ") + key);
        EXPECT_TRUE(waitFor([&] { return !showsAlert(seen()); }, deadline)) << "the alert went";
        ASSERT_TRUE(program.running());

        desktop.xdotool("mousemove --window " + std::to_string(window) + " 160 10 click 1");
        EXPECT_EQ(program.waitForEnd(deadline), 0);
    }
}

} // namespace
} // namespace delegatetest
