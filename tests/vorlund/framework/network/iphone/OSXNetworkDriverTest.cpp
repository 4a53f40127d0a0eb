/*
 * Drives OSXNetworkDevice::loadTempResource against a local HTTP test server and checks what
 * reaches the listener, the target file and the log. loop, log and folder come from
 * LocalNetworkFixture. Each download runs the main loop until the listener has an outcome, then
 * runs it a little longer to catch a late second notice. The cases show that only a complete,
 * successful body replaces the target, that every failure tells the listener why and leaves no
 * file behind, and that destroying the device or running without a main run loop or worker thread
 * ends downloads cleanly.
 */
#include "vorlund/framework/network/MResourceReceivedEventListener.h"
#include "vorlund/framework/network/iphone/OSXNetworkDevice.h"

#include "tests/support/LocalNetworkFixture.h"
#include "tests/support/LocalTestServer.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/RecordingApplicationContext.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

using namespace vorlund;
using namespace vorlund::network;
using testsupport::LocalTestServer;

namespace {

// One listener notice: received tells success from failure, and pathOrReason holds the file path
// or the failure text.
struct Outcome {
    bool received = false;
    int64_t eventId = 0;
    std::string pathOrReason;
};

class RecordingListener : public MResourceReceivedEventListener {
public:
    void resourceReceived(int64_t eventId, const MStringCRef &path) override {
        outcomes.push_back({true, eventId, path.toUtf8()});
    }
    void resourceFailed(int64_t eventId, const MStringCRef &reason) override {
        outcomes.push_back({false, eventId, reason.toUtf8()});
    }
    std::vector<Outcome> outcomes;
};

// Returns nullopt when the file cannot be opened, so a missing target is told apart from an empty
// one.
std::optional<std::string> readFile(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeFile(const std::filesystem::path &path, const std::string &contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

class OSXNetworkDriverTest : public testsupport::LocalNetworkFixture {
protected:
    // One HTTP server for the suite: starting one takes longer than most downloads.
    static void SetUpTestSuite() {
        server = std::make_unique<LocalTestServer>(std::vector<std::string>{"http"});
    }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<LocalTestServer> server;

    // Downloads the URL into the target and runs the main loop until the listener hears of it.
    Outcome download(const std::string &url, const std::filesystem::path &target) {
        auto *listener = new RecordingListener;
        const MSimpleSharedPointer<MResourceReceivedEventListener> held(listener);
        device->loadTempResource(MStringCRef::fromUtf8(url), held, 42,
                                 MStringCRef::fromUtf8(target.string()));
        // Waits up to 30 seconds. On timeout a failure is recorded but download still returns,
        // with an empty Outcome.
        EXPECT_TRUE(loop.runUntil([&] { return !listener->outcomes.empty(); }, 30));
        // Nothing more is told after the outcome.
        loop.runFor(0.05);
        EXPECT_EQ(listener->outcomes.size(), 1u);
        // Outcome{} has received false, so a missing notice counts as a failed download for the
        // caller.
        return listener->outcomes.empty() ? Outcome{} : listener->outcomes.front();
    }

    // The files in the target's folder: a failed download leaves no partial file behind.
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted, so the listing can be compared with a fixed vector.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path target = folder.path() / "XXXXXXX-resource.bin";
    // Made after the loop, so it goes first: its worker stops before the loop does.
    std::unique_ptr<OSXNetworkDevice> device = std::make_unique<OSXNetworkDevice>(
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext));
};

// /parts sends the body in three pieces. The log must show at least three didReceiveData lines
// whose sizes add up to the body length, with exactly one 200 response and one finish, while the
// file holds the body whole.
TEST_F(OSXNetworkDriverTest, PartsArriveAsBlocksOfOneFile) {
    const Outcome outcome = download(server->url("/parts"), target);

    ASSERT_TRUE(outcome.received) << outcome.pathOrReason;
    EXPECT_EQ(outcome.eventId, 42);
    EXPECT_EQ(outcome.pathOrReason, target.string());
    const std::string body = "first part of the body|second part|third and last part";
    EXPECT_EQ(readFile(target), body);
    const auto blocks = log.linesStartingWith("didReceiveData ");
    EXPECT_GE(blocks.size(), 3u);
    size_t total = 0;
    for (const std::string &line : blocks) {
        // Each line reads "didReceiveData <n>"; stoul takes n from after the prefix.
        total += std::stoul(line.substr(std::string("didReceiveData ").size()));
    }
    EXPECT_EQ(total, body.size());
    EXPECT_EQ(log.linesStartingWith("didReceiveResponse with status code 200").size(), 1u);
    EXPECT_EQ(log.linesStartingWith("connectionDidFinishLoading").size(), 1u);
}

TEST_F(OSXNetworkDriverTest, SuccessfulBodiesBecomeTheFile) {
    const struct {
        const char *path;
        std::string body;
    } cases[] = {
        {"/empty", ""},
        // Only the last response's body: the redirect's own is not part of the file.
        {"/redirect", "the final body"},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.path);
        std::filesystem::remove(target);
        const Outcome outcome = download(server->url(example.path), target);
        EXPECT_TRUE(outcome.received) << outcome.pathOrReason;
        EXPECT_EQ(readFile(target), example.body);
    }
}

// Each case runs with its own network settings and log recorder, so its timeout and its log lines
// belong to it alone. The expected reasons are fragments such as "imeout" or "onnect", so they
// match whether the first letter is capitalized or not.
TEST_F(OSXNetworkDriverTest, FailuresLeaveNoFileAndTellTheListenerWhy) {
    // A port that refuses connections, used by the connection-failure case.
    testsupport::RefusingPort refusing;
    const struct {
        std::string url;
        const char *reasonMentions;
        // Every case gets 30 seconds unless it sets its own; only the stall case lowers it, to 1.
        long timeoutSeconds = 30;
    } cases[] = {
        {server->url("/missing"), "404"},
        {server->url("/auth"), "401"},
        // Nothing arrives for longer than the one second allowed.
        {server->url("/stall"), "imeout", 1},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/", "onnect"},
        {"file:///etc/hostname", "rotocol"},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.url);
        const testsupport::ScopedNetworkSettings timeout(settingsFor(loop, example.timeoutSeconds));
        testsupport::LogRecorder caseLog;
        const Outcome outcome = download(example.url, target);
        EXPECT_FALSE(outcome.received);
        EXPECT_NE(outcome.pathOrReason.find(example.reasonMentions), std::string::npos)
            << outcome.pathOrReason;
        EXPECT_EQ(caseLog.linesStartingWith("connectionDidFailWithError ").size(), 1u);
        EXPECT_TRUE(caseLog.linesStartingWith("didReceiveData").empty());
        // No partial file is left behind after any of these failures.
        EXPECT_TRUE(folderContents().empty());
    }
}

// /auth answers 401 with a challenge. The driver logs "authenticating" once, gives no answer, and
// the 401 ends the download as a failure.
TEST_F(OSXNetworkDriverTest, AuthenticationChallengeIsLoggedAndNotAnswered) {
    EXPECT_FALSE(download(server->url("/auth"), target).received);
    EXPECT_EQ(log.linesStartingWith("authenticating").size(), 1u);
    EXPECT_EQ(log.linesStartingWith("didReceiveResponse with status code 401").size(), 1u);
}

// A failed download keeps the earlier contents. A successful one replaces them and leaves no other
// file in the folder.
TEST_F(OSXNetworkDriverTest, ExistingTargetIsReplacedOnlyBySuccess) {
    writeFile(target, "the former contents");

    EXPECT_FALSE(download(server->url("/missing"), target).received);
    EXPECT_EQ(readFile(target), "the former contents");

    EXPECT_TRUE(download(server->url("/redirect"), target).received);
    EXPECT_EQ(readFile(target), "the final body");
    EXPECT_EQ(folderContents(), std::vector<std::string>{target.filename().string()});
}

// A body the disk cannot hold fails the download with the file and the cause, and leaves the
// target as it was, without the part that was written.
TEST_F(OSXNetworkDriverTest, ABodyTheDiskCannotHoldFailsAndKeepsTheTarget) {
    writeFile(target, "the former contents");
    // Held in an optional so the limit can be lifted right after the download, before the checks
    // run. 64 KiB against a 1 MiB body makes the write fail with "File too large".
    std::optional<testsupport::ScopedFileSizeLimit> limit(std::in_place, 64 * 1024);
    const Outcome outcome = download(server->url("/large/" + std::to_string(1 << 20)), target);
    limit.reset();
    EXPECT_FALSE(outcome.received);
    // The reason names the folder holding the file as well as the cause.
    EXPECT_NE(outcome.pathOrReason.find(folder.path().string()), std::string::npos)
        << outcome.pathOrReason;
    EXPECT_NE(outcome.pathOrReason.find("File too large"), std::string::npos)
        << outcome.pathOrReason;
    EXPECT_EQ(readFile(target), "the former contents");
    EXPECT_EQ(folderContents(), std::vector<std::string>{target.filename().string()});
}

// A symlink at the target is replaced by a regular file, and the file it pointed to keeps its own
// contents.
TEST_F(OSXNetworkDriverTest, LinkAtTheTargetIsReplacedNotFollowed) {
    const std::filesystem::path victim = folder.path() / "victim";
    writeFile(victim, "must stay");
    std::filesystem::create_symlink(victim, target);

    EXPECT_TRUE(download(server->url("/final"), target).received);
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readFile(target), "the final body");
    EXPECT_EQ(readFile(victim), "must stay");
}

// 64 MiB; byte k of the body must equal k mod 251, checked block by block with a running offset.
TEST_F(OSXNetworkDriverTest, LargeBodyArrivesWhole) {
    constexpr size_t size = 64 * 1024 * 1024;
    ASSERT_TRUE(download(server->url("/large/" + std::to_string(size)), target).received);

    std::ifstream file(target, std::ios::binary);
    std::vector<char> block(1 << 20);
    size_t offset = 0;
    size_t mismatches = 0;
    // The loop also runs for the last short read, when read reports failure but gcount is above
    // zero.
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
           file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i, ++offset) {
            mismatches += static_cast<unsigned char>(block[static_cast<size_t>(i)]) != offset % 251;
        }
    }
    EXPECT_EQ(offset, size);
    EXPECT_EQ(mismatches, 0u);
}

// The server uses a certificate made for 127.0.0.1. While that certificate is not among the
// trusted authorities, the download fails, names "certificate" and leaves no file. Once it is
// trusted, the same URL succeeds.
TEST_F(OSXNetworkDriverTest, HttpsNeedsTheTrustedAuthority) {
    const testsupport::TestCertificate certificate(folder.path(), "loopback", "IP:127.0.0.1");
    LocalTestServer secureServer(
        {"http", "--tls", certificate.certificate.string(), certificate.key.string()});
    const std::filesystem::path downloads = folder.path() / "downloads";
    std::filesystem::create_directory(downloads);

    const Outcome untrusted =
        download(secureServer.url("/final", "https"), downloads / "untrusted");
    EXPECT_FALSE(untrusted.received);
    EXPECT_NE(untrusted.pathOrReason.find("certificate"), std::string::npos)
        << untrusted.pathOrReason;

    // Starts from the fixture's usual settings for this loop and adds only the trusted authority.
    platform::NetworkSettings trusting = settingsFor(loop);
    trusting.certificateAuthorities = certificate.certificate;
    const testsupport::ScopedNetworkSettings trust(trusting);
    EXPECT_TRUE(download(secureServer.url("/final", "https"), downloads / "trusted").received);
    EXPECT_EQ(readFile(downloads / "trusted"), "the final body");
    EXPECT_FALSE(std::filesystem::exists(downloads / "untrusted"));
}

// Destroying the device during a stalled download ends it without telling the listener and removes
// the partial file that had appeared.
TEST_F(OSXNetworkDriverTest, DeviceGoingStopsItsDownloadsAndRemovesTheirFiles) {
    auto *listener = new RecordingListener;
    const MSimpleSharedPointer<MResourceReceivedEventListener> held(listener);
    device->loadTempResource(MStringCRef::fromUtf8(server->url("/stall")), held, 1,
                             MStringCRef::fromUtf8(target.string()));
    // Waits until the download has made its file, so the device is destroyed while a download is
    // in progress.
    ASSERT_TRUE(loop.runUntil([&] { return !folderContents().empty(); }, 10));

    device.reset();
    loop.runFor(0.05);
    EXPECT_TRUE(listener->outcomes.empty());
    EXPECT_TRUE(folderContents().empty());
}

// With no main run loop, the failure reaches the listener during loadTempResource itself, before
// the loop is ever run, and no file is made.
TEST_F(OSXNetworkDriverTest, DownloadsWithoutAMainRunLoopFailAtOnce) {
    platform::NetworkSettings withoutLoop = settingsFor(loop);
    withoutLoop.mainRunLoop = nullptr;
    const testsupport::ScopedNetworkSettings unset(withoutLoop);
    auto *listener = new RecordingListener;
    const MSimpleSharedPointer<MResourceReceivedEventListener> held(listener);
    device->loadTempResource(L"http://127.0.0.1:1/", held, 7,
                             MStringCRef::fromUtf8(target.string()));
    ASSERT_EQ(listener->outcomes.size(), 1u);
    EXPECT_FALSE(listener->outcomes[0].received);
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A download whose worker the system refuses (`ulimit -u`) fails, telling the listener why, and
// writes nothing, never ending the program by an abort.
TEST_F(OSXNetworkDriverTest, AWorkerTheSystemRefusesFailsTheDownloadSayingWhy) {
    // Skipped, with the reason given, when the test cannot run as a spare user.
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::UnusedUser user;
    user.own(folder.path());
    // The download runs in a separate program under that user. It exits 0 only if the download
    // failed, and writes the reason to stderr.
    const testsupport::ProgramEnd end = user.run([&] {
        const Outcome outcome = download(server->url("/final"), target);
        std::fprintf(stderr, "%s\n", outcome.pathOrReason.c_str());
        return outcome.received ? 2 : 0;
    });
    EXPECT_EQ(end.status, 0);
    // The reason names the thread that could not start and the system's error text for EAGAIN.
    EXPECT_EQ(end.errors, "cannot start the downloads' thread: Resource temporarily unavailable\n");
    EXPECT_TRUE(folderContents().empty());
}

} // namespace
