/*
 * Checks opening a headless GL context. The offscreen driver gives OpenGL ES 1 with framebuffer
 * objects, the display variables are read, and contexts can be opened one after another. Because
 * the video driver is chosen once per process, the tests of the automatic choice and of a named
 * driver run in a death-test child, whose exit status and error text report the result. The
 * fixture clears three environment variables before each test and restores them afterwards.
 */
#include "platform/gl/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using platform::HeadlessGLContext;
using platform::Outcome;
using VideoDriver = platform::HeadlessGLContext::VideoDriver;

namespace {

// The display variables decide the automatic choice, so every test starts from none of them
// and the environment is put back afterwards.
class HeadlessGLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            const char *value = std::getenv(name);
            // Absence is kept apart from an empty value, so TearDown unsets a variable that was
            // unset instead of leaving it empty.
            _saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto &[name, value] : _saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    std::map<std::string, std::optional<std::string>> _saved;
};

TEST_F(HeadlessGLContextTest, OffscreenDriverGivesOpenGLES1WithFramebufferObjects) {
    Outcome<std::unique_ptr<HeadlessGLContext>> context =
        HeadlessGLContext::open(VideoDriver::offscreen);
    ASSERT_TRUE(context) << context.error();
    const HeadlessGLContext &opened = *context.value();
    EXPECT_EQ(opened.videoDriverName(), "offscreen");
    // The version must begin as an ES one and carry " 1.", so a context of another kind or major
    // version fails here.
    EXPECT_TRUE(opened.version().starts_with("OpenGL ES-C")) << opened.version();
    EXPECT_NE(opened.version().find(" 1."), std::string::npos) << opened.version();
    EXPECT_FALSE(opened.renderer().empty());
    EXPECT_TRUE(opened.hasExtension("GL_OES_framebuffer_object"));
    EXPECT_FALSE(opened.hasExtension("GL_OES_framebuffer")) << "a prefix is not an extension";
    EXPECT_TRUE(opened.makeCurrent());
}

TEST_F(HeadlessGLContextTest, DisplayVariablesAreSeen) {
    EXPECT_FALSE(HeadlessGLContext::displayAvailable());
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    EXPECT_TRUE(HeadlessGLContext::displayAvailable());
    // An empty WAYLAND_DISPLAY counts as none, the same as an unset one.
    setenv("WAYLAND_DISPLAY", "", 1);
    EXPECT_FALSE(HeadlessGLContext::displayAvailable());
    setenv("DISPLAY", ":9", 1);
    EXPECT_TRUE(HeadlessGLContext::displayAvailable());
}

// The video driver is chosen once per process, so these run in a fresh process of their own.
// The child's exit code says how it went; its error output says why.
class HeadlessGLContextStartTest : public HeadlessGLContextTest {
protected:
    void SetUp() override {
        HeadlessGLContextTest::SetUp();
        // The threadsafe style runs each death-test child as a fresh run of the test program, so
        // the child starts with no driver chosen yet.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Exits 0 on success and 1 otherwise, printing why only on failure. Since the expected pattern
    // is empty, that text matters only as output shown for a failed test.
    [[noreturn]] static void finish(bool ok, const std::string &why) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", why.c_str());
        }
        std::exit(ok ? 0 : 1);
    }

    [[noreturn]] static void
    finishOpenedOffscreen(const Outcome<std::unique_ptr<HeadlessGLContext>> &context) {
        if (!context) {
            finish(false, context.error());
        }
        finish(context.value()->videoDriverName() == "offscreen",
               "driver " + context.value()->videoDriverName());
    }
};

TEST_F(HeadlessGLContextStartTest, WithoutDisplayTheAutomaticChoiceIsOffscreen) {
    auto child = [] { finishOpenedOffscreen(HeadlessGLContext::open(VideoDriver::automatic)); };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A driver named in the environment wins over the automatic choice; a missing one is a
// failure that says so, and the forced offscreen driver still works afterwards.
TEST_F(HeadlessGLContextStartTest, UnavailableDriverIsReportedAndOffscreenStillForced) {
    // Set before EXPECT_EXIT so that the child inherits it. Inside the child, the automatic open
    // must fail with an error naming both the SDL start and the driver, and the offscreen open
    // that follows must still succeed with the variable set.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    auto child = [] {
        Outcome<std::unique_ptr<HeadlessGLContext>> failed =
            HeadlessGLContext::open(VideoDriver::automatic);
        if (failed) {
            finish(false, "opened on " + failed.value()->videoDriverName());
        }
        if (failed.error().find("starting SDL video failed") == std::string::npos ||
            failed.error().find("no-such-driver") == std::string::npos) {
            finish(false, "unclear error: " + failed.error());
        }
        finishOpenedOffscreen(HeadlessGLContext::open(VideoDriver::offscreen));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HeadlessGLContextTest, ContextsCanBeOpenedOneAfterAnother) {
    // Each round's context is released at the end of its iteration, so the three rounds open and
    // close in turn.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Outcome<std::unique_ptr<HeadlessGLContext>> context =
            HeadlessGLContext::open(VideoDriver::offscreen);
        ASSERT_TRUE(context) << context.error();
    }
}

} // namespace
