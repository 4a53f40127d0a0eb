#include "platform/desktop/ProcessLauncher.h"

#include "platform/foundation/ProcessSurroundings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>

namespace {

using platform::ProcessLauncher;

// A helper of the desktop gets SIGXFSZ as the program was given it, not as the program keeps it
// for itself: a program ignores it from its start (ProcessSurroundings), so that a write past the
// file size limit fails, and a helper started from it ignored it too, its own writes failing
// where the user's shell would have ended it.
TEST(ProcessLauncherTest, AHelperGetsTheFileSizeSignalAsTheProgramWasGivenIt) {
    // Exits 0 when the shell's own SIGXFSZ (25, the 25th bit of SigIgn) is not ignored.
    const std::vector<std::string> atDefault = {
        "sh", "-c",
        "ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status); "
        "[ $(( 0x$ignored >> 24 & 1 )) -eq 0 ]"};
    const struct {
        const char *given;
        void (*action)(int);
        bool helperAtDefault;
    } rows[] = {
        {"at its default action", SIG_DFL, true},
        // nohup and the like: the user's choice, which the helper keeps.
        {"ignored", SIG_IGN, false},
    };
    void (*const before)(int) = std::signal(SIGXFSZ, SIG_DFL);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        std::signal(SIGXFSZ, row.action);
        // As a program's main does first.
        platform::ProcessSurroundings::takeIn();
        ASSERT_EQ(std::signal(SIGXFSZ, SIG_IGN), SIG_IGN) << "the program ignores it itself";
        ProcessLauncher launcher([](std::function<void()> block) { block(); });
        std::promise<bool> succeeded;
        launcher.launch(atDefault, [&](bool result) { succeeded.set_value(result); });
        std::future<bool> result = succeeded.get_future();
        ASSERT_EQ(result.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        EXPECT_EQ(result.get(), row.helperAtDefault);
    }
    std::signal(SIGXFSZ, before);
}

} // namespace
