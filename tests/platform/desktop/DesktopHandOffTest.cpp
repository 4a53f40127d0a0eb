#include "platform/desktop/MailComposer.h"

#include "platform/desktop/SocialComposer.h"
#include "platform/desktop/UrlOpener.h"
#include "tests/support/FileContents.h"
#include "tests/support/RecordingDesktopPrograms.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using testsupport::contentsOf;

using platform::MailComposer;
using platform::MailMessage;
using platform::ProcessLauncher;

namespace {

// Stands for the main thread: completions are posted here and run by the test's own thread.
class TestMainQueue {
public:
    ProcessLauncher::Poster poster() {
        return [this](std::function<void()> block) {
            std::lock_guard lock(_mutex);
            _blocks.push_back(std::move(block));
            _posted.notify_all();
        };
    }
    // Starts the work with a completion and runs posted blocks until the completion has run;
    // nothing when it has not after a minute.
    std::optional<bool> resultOf(const std::function<void(ProcessLauncher::Completion)> &start) {
        std::optional<bool> result;
        bool done = false;
        start([&](bool succeeded) {
            result = succeeded;
            done = true;
        });
        runUntil([&done] { return done; });
        return result;
    }
    // Runs posted blocks until `done` says so; false when it does not within a minute.
    bool runUntil(const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            std::unique_lock lock(_mutex);
            if (!_posted.wait_until(lock, deadline, [this] { return !_blocks.empty(); })) {
                return false;
            }
            auto block = std::move(_blocks.front());
            _blocks.pop_front();
            lock.unlock();
            block();
        }
        return true;
    }

private:
    std::mutex _mutex;
    std::condition_variable _posted;
    std::deque<std::function<void()>> _blocks;
};

// Recording stand-ins for xdg-email and xdg-open, first on PATH.
class DesktopHandOffTest : public ::testing::Test {
protected:
    std::vector<std::string> recorded(const char *program) { return programs.recorded(program); }

    // Composes and waits for the completion on the test's thread.
    std::optional<bool> compose(const MailMessage &message) {
        ProcessLauncher launcher(mainQueue.poster());
        MailComposer composer(launcher, folder.path() / "cache");
        return mainQueue.resultOf([&](auto completion) { composer.compose(message, completion); });
    }

    testsupport::TemporaryFolder folder;
    testsupport::RecordingDesktopPrograms programs{folder.path()};
    testsupport::ScopedEnvironment environment;
    TestMainQueue mainQueue;
};

TEST_F(DesktopHandOffTest, EveryTextReachesXdgEmailAsOneArgumentIntact) {
    const char *texts[] = {
        "two words",
        "it's \"quoted\" $HOME `date` \\n",
        "line one\nline two\n",
        "Grüße, 北 \u00b0",
        "-leading dash",
        "--body",
    };
    for (const char *text : texts) {
        MailMessage message;
        message.recipients = {"translations@example.org", "second@example.org"};
        message.subject = text;
        message.body = text;
        ASSERT_EQ(compose(message), true) << text;
        EXPECT_EQ(recorded("xdg-email"),
                  (std::vector<std::string>{"--utf8", "--subject", text, "--body", message.body,
                                            "translations@example.org", "second@example.org"}))
            << text;
    }
}

// xdg-email's body is plain text: an HTML body goes as what a reader of the page would read.
TEST_F(DesktopHandOffTest, AnHtmlBodyReachesXdgEmailAsReadableText) {
    const struct {
        const char *html;
        const char *text;
    } cases[] = {
        // The recommendation's template as the screen fills it.
        {"<small>Hi<br><br>try out this app in the <a href=\"http://s.example/app/id1\">App "
         "Store</a>:<br/><br/>http://s.example/app/id1<br/><br/>Best regards<br/></small>",
         "Hi\n\ntry out this app in the App Store <http://s.example/app/id1>:\n\n"
         "http://s.example/app/id1\n\nBest regards"},
        {"<p>One</p><p>Two &amp; three</p><div>Four&nbsp;&lt;5&gt;</div>",
         "One\nTwo & three\nFour\u00a0<5>"},
        {"<ul><li>a</li><li>b</li></ul>after", "a\nb\nafter"},
        {"spread\n   over   lines <b>bold</b> <i>and</i>", "spread over lines bold and"},
        {"<pre>kept\n  as is</pre>", "kept\n  as is"},
        {"<style>p { color: red }</style><script>run()</script>shown", "shown"},
        // A link whose text is its address is not written twice.
        {"<a href=\"http://a.example/\">http://a.example/</a>", "http://a.example/"},
    };
    for (const auto &c : cases) {
        MailMessage message;
        message.body = c.html;
        message.bodyIsHtml = true;
        ASSERT_EQ(compose(message), true) << c.html;
        EXPECT_EQ(recorded("xdg-email"), (std::vector<std::string>{"--utf8", "--body", c.text}))
            << c.html;
    }

    // The attachment goes as it is.
    MailMessage withPage;
    withPage.body = "<p>See the page.</p>";
    withPage.bodyIsHtml = true;
    withPage.attachment = platform::MailAttachment{"page.html", {'<', 'b', '>', 'x'}};
    ASSERT_EQ(compose(withPage), true);
    EXPECT_EQ(contentsOf(folder.path() / "cache" / "page.html"), "<b>x");
}

TEST_F(DesktopHandOffTest, TheAttachmentIsWrittenFirstAndNamedToXdgEmail) {
    MailMessage message;
    message.recipients = {"a@example.org"};
    message.attachment =
        platform::MailAttachment{"2026-12-12 UserLocalization.zip", {'P', 'K', 0, 3, 0xff, '\n'}};
    ASSERT_EQ(compose(message), true);
    const std::filesystem::path file = folder.path() / "cache" / "2026-12-12 UserLocalization.zip";
    EXPECT_EQ(recorded("xdg-email"),
              (std::vector<std::string>{"--utf8", "--attach", file.string(), "a@example.org"}));
    EXPECT_EQ(contentsOf(file), std::string("PK\0\3\xff\n", 6));
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DesktopHandOffTest, RefusedOrFailedHandOffsCompleteWithFalse) {
    MailMessage optionRecipient;
    optionRecipient.recipients = {"--attach=/etc/shadow"};
    EXPECT_EQ(compose(optionRecipient), false);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "xdg-email.args")) << "nothing started";

    MailMessage leavingName;
    leavingName.attachment = platform::MailAttachment{"../outside.zip", {1}};
    EXPECT_EQ(compose(leavingName), false);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "outside.zip"));

    programs.setExitStatus("3");
    EXPECT_EQ(compose(MailMessage{}), false) << "xdg-email's failure status";
}

TEST_F(DesktopHandOffTest, AddressesGoToXdgOpenAlone) {
    ProcessLauncher launcher(mainQueue.poster());
    platform::UrlOpener opener(launcher);
    const std::pair<const char *, bool> addresses[] = {
        {"https://example.org/manual?a=1&b=two words", true},
        {"HTTP://example.org/", true},
        {"mailto:someone@example.org", true},
        {"-e", false},
        {"", false},
        // Whatever claims another scheme would run, and a local file would open.
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"x-scheme-handler-of-anything:run", false},
    };
    for (const auto &[name, handedOver] : addresses) {
        const std::string address = name; // a lambda cannot capture a structured binding
        std::filesystem::remove(folder.path() / "xdg-open.args");
        EXPECT_EQ(mainQueue.resultOf([&](auto completion) { opener.open(address, completion); }),
                  handedOver)
            << address;
        if (handedOver) {
            EXPECT_EQ(recorded("xdg-open"), std::vector<std::string>{address});
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "xdg-open.args")) << address;
        }
    }
}

// A waiting thread's stack stays mapped until the thread is joined, and a finished thread no
// longer shows among the process's tasks: so the launcher's own count tells whether a long
// session of hand-offs keeps more than a short one, also where several programs ran at once.
TEST_F(DesktopHandOffTest, AnsweredProgramsLeaveNoWaitingThreadsBehind) {
    ProcessLauncher launcher(mainQueue.poster());
    const std::vector<std::string> open{"xdg-open", "https://example.org/"};
    const auto handOff = [&] {
        return mainQueue.resultOf([&](auto completion) { launcher.launch(open, completion); });
    };
    ASSERT_EQ(handOff(), true);
    const std::size_t afterOne = launcher.keptWaiters();
    for (int launch = 0; launch < 20; ++launch) {
        ASSERT_EQ(handOff(), true);
    }
    EXPECT_EQ(launcher.keptWaiters(), afterOne) << "one after another";

    const std::filesystem::path answer = folder.path() / "answer";
    programs.holdUntil(answer);
    std::vector<bool> results;
    for (int launch = 0; launch < 3; ++launch) {
        launcher.launch(open, [&results](bool succeeded) { results.push_back(succeeded); });
    }
    EXPECT_EQ(launcher.keptWaiters(), afterOne + 3) << "those still running are kept";
    std::ofstream{answer};
    ASSERT_TRUE(mainQueue.runUntil([&results] { return results.size() == 3; }));
    EXPECT_EQ(results, std::vector<bool>(3, true));
    EXPECT_EQ(launcher.keptWaiters(), afterOne) << "three at once";
}

TEST_F(DesktopHandOffTest, WithoutXdgEmailOnThePathMailCannotBeSent) {
    EXPECT_TRUE(MailComposer::canSendMail());
    environment.set("PATH", (folder.path() / "empty").c_str());
    EXPECT_FALSE(MailComposer::canSendMail());
    EXPECT_EQ(compose(MailMessage{}), false) << "the program is not found";
}

// The real xdg-email, in a desktop without a session manager: it finds the mailto handler through
// the XDG configuration and hands it the message as a mailto address.
TEST(DesktopHandOffRealTest, XdgEmailHandsTheMessageToTheRegisteredMailtoHandler) {
    if (!MailComposer::canSendMail()) {
        GTEST_SKIP() << "xdg-utils is not installed";
    }
    testsupport::TemporaryFolder folder;
    const auto config = folder.path() / "config";
    const auto applications = folder.path() / "data" / "applications";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(applications);
    const auto handler = folder.path() / "mail-handler";
    const auto received = folder.path() / "received";
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << received.string() << "\"\n";
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    std::ofstream(applications / "test-mail.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test mail\nExec=" << handler.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n";
    testsupport::ScopedEnvironment desktop{
        {"XDG_CONFIG_HOME", config.c_str()},
        {"XDG_DATA_HOME", (folder.path() / "data").c_str()},
        {"XDG_DATA_DIRS", (folder.path() / "none").c_str()},
        {"XDG_CONFIG_DIRS", (folder.path() / "none").c_str()},
        {"XDG_CURRENT_DESKTOP", nullptr},
        {"DESKTOP_SESSION", nullptr},
        {"KDE_FULL_SESSION", nullptr},
        {"GNOME_DESKTOP_SESSION_ID", nullptr},
        {"MAILER", nullptr},
        {"BROWSER", nullptr},
        // xdg-open asks the scheme handlers only on a display; nothing connects to this one.
        {"DISPLAY", ":nowhere"},
        {"WAYLAND_DISPLAY", nullptr},
    };
    TestMainQueue mainQueue;
    ProcessLauncher launcher(mainQueue.poster());
    MailComposer composer(launcher, folder.path() / "cache");
    MailMessage message;
    message.recipients = {"someone@example.org"};
    message.subject = "Instrument texts";
    message.body = "Hello there";
    EXPECT_EQ(mainQueue.resultOf([&](auto completion) { composer.compose(message, completion); }),
              true);
    const std::string address = contentsOf(received);
    EXPECT_TRUE(address.starts_with("mailto:someone@example.org")) << address;
    EXPECT_NE(address.find("subject=Instrument%20texts"), std::string::npos) << address;
    EXPECT_NE(address.find("body=Hello%20there"), std::string::npos) << address;
}

TEST(SocialComposerTest, NoSocialServiceIsAvailableOnTheDesktop) {
    const platform::UnavailableSocialComposer composer;
    EXPECT_FALSE(composer.isAvailable("facebook"));
    EXPECT_FALSE(composer.isAvailable("twitter"));
}

// A hand-off whose waiting thread the system refuses (`ulimit -u`), or whose program it then
// refuses to start, completes with false and starts nothing: the program starts only once its
// waiter runs, so none is left that nobody waits for.
TEST_F(DesktopHandOffTest, AHandOffTheSystemRefusesThreadsCompletesWithFalse) {
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::UnusedUser user;
    user.own(folder.path());
    // One task: the child alone, no waiter; two: the waiter, but not the program.
    for (const rlim_t tasks : {1, 2}) {
        SCOPED_TRACE(std::to_string(tasks) + " tasks");
        const testsupport::ProgramEnd end = user.run(
            [&] {
                ProcessLauncher launcher(mainQueue.poster());
                const std::optional<bool> result = mainQueue.resultOf([&](auto completion) {
                    launcher.launch({"xdg-open", "https://example.org/"}, completion);
                });
                return result == false ? 0 : 2;
            },
            tasks);
        EXPECT_EQ(end.status, 0) << end.errors;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "xdg-open.args"));
    }
}

} // namespace
