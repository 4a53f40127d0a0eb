/*
 * Tests the usage-record client, which appends one JSON line per hit to a file. The tests cover
 * whole lines and per-thread order under concurrency, writing at once at a zero dispatch interval,
 * the choice of default tracker, the XDG state path, and uncaught exceptions recorded in a forked
 * child. They also cover cutting back a truncated last record, leaving no partial record under a
 * file-size limit, and saying failed writes and a refused worker thread once. Most tests read the
 * file only after the client has left its scope, so buffered hits have been written by then.
 */
#include "platform/analytics/AnalyticsClient.h"

#include "tests/support/FileContents.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::contentsOf;

using nlohmann::json;
using platform::AnalyticsClient;

namespace {

// Each line must parse as one whole JSON value, so records glued together or cut short fail the
// test loudly; a missing or empty file gives an empty vector.
std::vector<json> readLines(const std::filesystem::path &file) {
    std::vector<json> lines;
    std::ifstream stream(file);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(json::parse(line)); // throws on a broken line
    }
    return lines;
}

class AnalyticsClientTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder folder;
    // The state and app folders do not exist yet, so a write has to create them; the
    // blocked-folder test swaps the app folder for a file.
    std::filesystem::path file = folder.path() / "state" / "app" / "analytics.jsonl";
};

TEST_F(AnalyticsClientTest, HitsFromManyThreadsArriveWholeAndInOrderPerThread) {
    constexpr int threadCount = 4;
    constexpr int hitsPerThread = 500;
    // Both an immediate and a batching interval must give the same lines; the file is removed
    // first so the second pass counts only its own records.
    for (const double interval : {0.0, 0.02}) {
        std::filesystem::remove(file);
        {
            AnalyticsClient client(file);
            client.setDispatchInterval(std::chrono::duration<double>(interval));
            auto &tracker = client.trackerWithTrackingId("UA-1");
            std::vector<std::thread> threads;
            for (int thread = 0; thread < threadCount; ++thread) {
                threads.emplace_back([&, thread] {
                    for (int hit = 0; hit < hitsPerThread; ++hit) {
                        if (hit % 2 == 0) {
                            // Even hits are events whose action holds a quote, a newline and a
                            // non-ASCII letter, which must be escaped for the record to stay on
                            // one line.
                            tracker.sendEvent("thread " + std::to_string(thread),
                                              "say \"hi\"\n\u00e9", std::to_string(hit), hit);
                        } else {
                            tracker.sendView("/thread " + std::to_string(thread) + "/" +
                                             std::to_string(hit));
                        }
                    }
                });
            }
            for (auto &thread : threads) {
                thread.join();
            }
        }
        const std::vector<json> lines = readLines(file);
        ASSERT_EQ(lines.size(), std::size_t(threadCount * hitsPerThread)) << interval;
        // next[t] is the hit expected next from thread t; with the total count checked, this
        // proves no hit of a thread is lost, repeated or reordered.
        std::vector<int> next(threadCount, 0);
        for (const json &line : lines) {
            EXPECT_EQ(line["tracker"], "UA-1");
            int thread = 0, hit = 0;
            if (line["type"] == "event") {
                // substr(7) skips "thread ", so "thread 3" gives 3.
                thread = std::stoi(line["category"].get<std::string>().substr(7));
                hit = std::stoi(line["label"].get<std::string>());
                EXPECT_EQ(line["action"], "say \"hi\"\n\u00e9");
                EXPECT_EQ(line["value"], hit);
            } else {
                ASSERT_EQ(line["type"], "view");
                const std::string path = line["path"];
                // For "/thread 3/41", index 8 is the thread digit and substr(10) is "41"; one
                // digit is enough for four threads.
                thread = path[8] - '0';
                hit = std::stoi(path.substr(10));
            }
            EXPECT_EQ(hit, next[thread]) << "thread " << thread;
            next[thread] = hit + 1;
        }
    }
}

TEST_F(AnalyticsClientTest, ADispatchIntervalOfZeroWritesAtOnce) {
    AnalyticsClient client(file);
    client.trackerWithTrackingId("UA-1").sendView("/launch");
    // Polls for up to 500 × 10 ms = 5 s while the client is still alive, so the line cannot come
    // from its destruction.
    for (int wait = 0; wait < 500 && readLines(file).empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(readLines(file).size(), 1u) << "written while the client still runs";
    EXPECT_EQ(readLines(file)[0]["path"], "/launch");
}

TEST_F(AnalyticsClientTest, TheFirstTrackerIsTheDefaultAndWithoutOneNothingIsWritten) {
    {
        // With no tracker, neither turning on exception tracking nor flushing creates the file.
        AnalyticsClient client(file);
        EXPECT_EQ(client.defaultTracker(), nullptr);
        client.setTrackUncaughtExceptions(true);
        client.flush();
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    AnalyticsClient client(file);
    auto &first = client.trackerWithTrackingId("UA-1");
    client.trackerWithTrackingId("UA-2");
    EXPECT_EQ(client.defaultTracker(), &first);
    // Asking again for a known id returns the same tracker, not a new one.
    EXPECT_EQ(&client.trackerWithTrackingId("UA-1"), &first);
}

TEST_F(AnalyticsClientTest, TheFileLivesUnderTheXdgStateFolder) {
    {
        // With XDG_STATE_HOME set, the file is <state>/<application>/analytics.jsonl; unset, it
        // falls back to $HOME/.local/state.
        testsupport::ScopedEnvironment state{{"XDG_STATE_HOME", folder.path().c_str()}};
        EXPECT_EQ(AnalyticsClient::fileForApplication("magnetometer"),
                  folder.path() / "magnetometer" / "analytics.jsonl");
    }
    testsupport::ScopedEnvironment home{{"XDG_STATE_HOME", nullptr},
                                        {"HOME", folder.path().c_str()}};
    EXPECT_EQ(AnalyticsClient::fileForApplication("magnetometer"),
              folder.path() / ".local/state/magnetometer/analytics.jsonl");
}

// The previous terminate handler of the child: proves the exception was passed on.
[[noreturn]] void exitWithMarker() {
    // _exit skips exit handlers and destructors, and 42 tells this handler's end apart from the
    // child's normal exit with 0.
    _exit(42);
}

TEST_F(AnalyticsClientTest, AnUncaughtExceptionIsRecordedAndPassedToTheEarlierHandler) {
    // The exception ends the process, so it runs in a child and the parent inspects the result.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::set_terminate(&exitWithMarker);
        auto *client = new AnalyticsClient(file); // the process ends inside its use
        // An hour-long interval keeps "/before" buffered, so it reaches the file only if the
        // exception path writes out buffered hits.
        client->setDispatchInterval(std::chrono::hours(1));
        client->trackerWithTrackingId("UA-1").sendView("/before");
        client->setTrackUncaughtExceptions(true);
        // The exception escapes the thread's function, which calls std::terminate and so the
        // installed handler chain.
        std::thread([] { throw std::runtime_error("sensor queue broke"); }).join();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit with 42, not an abort signal, shows the client passed control on to the
    // earlier handler.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the earlier handler ran";
    const std::vector<json> lines = readLines(file);
    ASSERT_EQ(lines.size(), 2u) << "the buffered hit and the exception";
    EXPECT_EQ(lines[0]["path"], "/before");
    EXPECT_EQ(lines[1]["type"], "exception");
    EXPECT_EQ(lines[1]["description"], "sensor queue broke");
}

} // namespace

namespace {

// A record cut in the middle (a writer killed, a disk full part-way) is cut back before the next
// append, so the next record does not glue onto it and every line stays one whole record.
TEST_F(AnalyticsClientTest, ARecordLeftCutIsCutBackBeforeTheNextAppend) {
    const std::string whole = R"({"type":"view","path":"/before"})"
                              "\n";
    // kept is the prefix that must survive untouched; the 10000-byte case has no newline anywhere
    // in its tail, so the cut-back must look past one read.
    const struct {
        const char *name;
        std::string before;
        std::string kept;
    } cases[] = {
        {"whole lines", whole + whole, whole + whole},
        {"a cut record after whole ones", whole + R"({"type":"ev)", whole},
        {"only a cut record", R"({"type":"view","pa)", ""},
        {"a cut record longer than one read", whole + std::string(10000, 'x'), whole},
        {"empty", "", ""},
    };
    for (const auto &[name, before, kept] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(file.parent_path());
        // Each case starts from exactly these raw bytes, truncating whatever the previous case
        // left.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
        {
            AnalyticsClient client(file);
            client.trackerWithTrackingId("UA-1").sendView("/after");
        }
        const std::string after = contentsOf(file);
        ASSERT_TRUE(after.starts_with(kept)) << after;
        const std::vector<json> lines = readLines(file);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["path"], "/after");
        // After the kept prefix, the only newline is the last byte: exactly one record was
        // appended and nothing of the cut one remains.
        EXPECT_EQ(after.find('\n', kept.size()), after.size() - 1) << "one line appended";
    }
}

// A disk that fills part-way through an append (here the file-size limit of the writing
// process) leaves the file as it was before the append.
TEST_F(AnalyticsClientTest, AnAppendCutShortByAFullDiskLeavesNoCutRecord) {
    const std::string whole = R"({"type":"view","path":"/before"})"
                              "\n";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << whole;
    // Forked so that the file-size limit and the ignored signal affect only the writer.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        // Only 20 bytes may be added, less than the new record with its long path, so the append
        // fails part-way.
        const rlimit limit{whole.size() + 20, whole.size() + 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        {
            AnalyticsClient client(file);
            client.trackerWithTrackingId("UA-1").sendView("/a page with a long enough name");
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    // The failed write must not end the child abnormally.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(contentsOf(file), whole);
}

// Records that cannot be written (a full disk, a folder that cannot be made) are said once for a
// run of failures, wherever standard error goes, with the file and the cause; the run goes on,
// and a write that works again says so, so that the next failure is said again.
TEST_F(AnalyticsClientTest, AFailingWriteIsSaidOnceUntilOneWorksAgain) {
    // The app folder; putting a regular file in its place makes creating the folder fail.
    const std::filesystem::path folderInTheWay = file.parent_path();
    const auto blockFolder = [&] {
        std::filesystem::remove_all(folderInTheWay);
        std::filesystem::create_directories(folderInTheWay.parent_path());
        std::ofstream(folderInTheWay) << "a file where the folder belongs";
    };
    // The cause of the step that failed: the folder that could not be made.
    const std::string failed = "usage records not written to " + file.string() +
                               ": cannot create the folder " + folderInTheWay.string() + ": " +
                               folderInTheWay.string() +
                               " is not a folder; they are dropped until a write works again";
    const std::string again = "usage records written to " + file.string() + " again";
    const testsupport::LogRecorder log;
    AnalyticsClient client(file);
    auto &tracker = client.trackerWithTrackingId("UA-1");
    // Flushing after each hit makes two separate failing writes, which must still give a single
    // message.
    const auto sendTwo = [&] {
        for (const char *page : {"/one", "/two"}) {
            tracker.sendView(page);
            client.flush();
        }
    };
    blockFolder();
    sendTwo();
    EXPECT_EQ(log.linesStartingWith("usage records"), std::vector{failed});
    // With the file gone the folder can be made again; the next write succeeds and says so once,
    // and only these two hits are in the file.
    std::filesystem::remove(folderInTheWay);
    sendTwo();
    EXPECT_EQ(log.linesStartingWith("usage records"), (std::vector{failed, again}));
    EXPECT_EQ(readLines(file).size(), 2u);
    // After a success, a new failure must be said again.
    blockFolder();
    sendTwo();
    EXPECT_EQ(log.linesStartingWith("usage records"), (std::vector{failed, again, failed}));
}

// A worker the system refuses (`ulimit -u`) is said once, wherever standard error goes, and the
// client records nothing: the run goes on without its usage records, never ends by an abort.
TEST_F(AnalyticsClientTest, AWorkerTheSystemRefusesIsSaidOnceAndNothingIsRecorded) {
    // Skipped where the test environment cannot provide the other user.
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::UnusedUser user;
    user.own(folder.path());
    // The client runs under the other user, who owns the temporary folder, so only the refused
    // thread can stop recording.
    const testsupport::ProgramEnd end = user.run([&] {
        AnalyticsClient client(file);
        client.trackerWithTrackingId("UA-1").sendView("/launch");
        client.flush();
        return 0;
    });
    EXPECT_EQ(end.status, 0);
    // One line, prefixed with the program's short name and carrying the system's text for the
    // refusal.
    EXPECT_EQ(end.errors, std::string(program_invocation_short_name) +
                              ": cannot start the usage records' thread: Resource temporarily "
                              "unavailable; usage is not recorded this run\n");
    // Not even the file is created when the worker cannot start.
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
