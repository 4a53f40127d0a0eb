#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/PropertyListFile.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platform::PlistUserDefaults;
using testsupport::TemporaryConfigHome;
using testsupport::TemporaryFolder;

namespace {

std::string contentsOf(const std::filesystem::path &file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

void writeFile(const std::filesystem::path &file, const std::string &contents) {
    std::ofstream(file, std::ios::binary) << contents;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path &folder) {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class PlistUserDefaultsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "app" / "UserDefaults.plist";
};

TEST_F(PlistUserDefaultsTest, ValuesSurviveARestartWithTheirTextForms) {
    struct Case {
        const char *key;
        void (*write)(PlistUserDefaults &, const char *);
        const char *text;
        bool boolean;
        int64_t integer;
        double real;
    };
    const Case cases[] = {
        {"boolean", [](PlistUserDefaults &d, const char *k) { d.setBool(k, true); }, "1", true, 1,
         1},
        {"negative", [](PlistUserDefaults &d, const char *k) { d.setInteger(k, -5); }, "-5", true,
         -5, -5},
        {"large", [](PlistUserDefaults &d, const char *k) { d.setInteger(k, INT64_MIN); },
         "-9223372036854775808", true, INT64_MIN, -9223372036854775808.0},
        {"float", [](PlistUserDefaults &d, const char *k) { d.setFloat(k, 0.1f); }, "0.1", true, 0,
         0.1},
        {"double", [](PlistUserDefaults &d, const char *k) { d.setDouble(k, 2.5e-300); },
         "2.5e-300", true, 0, 2.5e-300},
        {"text", [](PlistUserDefaults &d, const char *k) { d.setString(k, "Yé <&> \"x\"\n"); },
         "Yé <&> \"x\"\n", true, 0, 0},
        {"number text", [](PlistUserDefaults &d, const char *k) { d.setString(k, " 12.75abc"); },
         " 12.75abc", true, 12, 12.75},
        {"no text", [](PlistUserDefaults &d, const char *k) { d.setString(k, "no"); }, "no", false,
         0, 0},
    };
    {
        PlistUserDefaults defaults(file);
        for (const Case &item : cases) {
            item.write(defaults, item.key);
        }
        ASSERT_TRUE(defaults.synchronize());
    }
    PlistUserDefaults restarted(file);
    for (const Case &item : cases) {
        SCOPED_TRACE(item.key);
        EXPECT_TRUE(restarted.hasObject(item.key));
        EXPECT_EQ(restarted.stringForKey(item.key), std::optional<std::string>(item.text));
        EXPECT_EQ(restarted.boolForKey(item.key), item.boolean);
        EXPECT_EQ(restarted.integerForKey(item.key), item.integer);
        EXPECT_DOUBLE_EQ(restarted.doubleForKey(item.key), item.real);
    }
    EXPECT_FALSE(restarted.hasObject("absent"));
    EXPECT_EQ(restarted.stringForKey("absent"), std::nullopt);
}

TEST_F(PlistUserDefaultsTest, TextsReadAsBooleansLikeTheUserDefaultsDo) {
    const std::pair<const char *, bool> cases[] = {
        {"YES", true}, {"yes", true},  {"true", true}, {"T", true},
        {" 1", true},  {"-007", true}, {"NO", false},  {"false", false},
        {"0", false},  {"000", false}, {"", false},    {"x", false},
    };
    PlistUserDefaults defaults(file);
    for (const auto &[text, expected] : cases) {
        defaults.setString("key", text);
        EXPECT_EQ(defaults.boolForKey("key"), expected) << '"' << text << '"';
    }
}

TEST_F(PlistUserDefaultsTest, RemovedKeysStayRemovedAfterARestart) {
    {
        PlistUserDefaults defaults(file);
        defaults.setInteger("kept", 1);
        defaults.setInteger("dropped", 2);
        defaults.removeObject("dropped");
    } // the destructor saves what is pending
    PlistUserDefaults restarted(file);
    EXPECT_TRUE(restarted.hasObject("kept"));
    EXPECT_FALSE(restarted.hasObject("dropped"));
}

TEST_F(PlistUserDefaultsTest, SavedFileIsPrivateXmlInANewFolder) {
    PlistUserDefaults defaults(file);
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing to save yet";
    defaults.setInteger("answer", 42);
    ASSERT_TRUE(defaults.synchronize());
    struct stat status;
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(contentsOf(file).find("<key>answer</key>"), std::string::npos);
    EXPECT_EQ(filesIn(file.parent_path()), std::vector{file}) << "no temporary file left";
}

TEST_F(PlistUserDefaultsTest, FileLivesUnderTheXdgConfigurationFolder) {
    TemporaryConfigHome configHome;
    EXPECT_EQ(PlistUserDefaults::fileForApplication("instrument"),
              configHome.path() / "instrument" / "UserDefaults.plist");
    // The XDG rules ignore a relative setting.
    setenv("XDG_CONFIG_HOME", "relative/folder", 1);
    const char *home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(PlistUserDefaults::fileForApplication("instrument"),
              std::filesystem::path(home) / ".config" / "instrument" / "UserDefaults.plist");
}

TEST_F(PlistUserDefaultsTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    const std::pair<const char *, std::string> cases[] = {
        {"garbage", "this is not a property list"},
        {"empty", ""},
        {"truncated", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                      "\n\t<key>a</key>\n\t<integer>1</int"},
        {"array root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer>"
                       "</array></plist>"},
        {"binary", std::string("bplist00\xd1\x01\x02\0\0\xff", 14)},
    };
    for (const auto &[name, contents] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, contents);
        {
            PlistUserDefaults defaults(file);
            EXPECT_FALSE(defaults.hasObject("a"));
            defaults.setInteger("a", 7);
            ASSERT_TRUE(defaults.synchronize());
        }
        const auto files = filesIn(file.parent_path());
        ASSERT_EQ(files.size(), 2u);
        const auto &keptAside = files[0] == file ? files[1] : files[0];
        EXPECT_TRUE(keptAside.filename().string().starts_with("UserDefaults.plist.damaged-"))
            << keptAside;
        EXPECT_EQ(contentsOf(keptAside), contents) << "the damaged file is kept as it was";
        EXPECT_EQ(PlistUserDefaults(file).integerForKey("a"), 7);
    }
}

TEST_F(PlistUserDefaultsTest, AKeptAsideFileIsNeverReplacedByTheNext) {
    std::filesystem::create_directories(file.parent_path());
    for (const char *contents : {"first damage", "second damage", "third damage"}) {
        writeFile(file, contents);
        PlistUserDefaults defaults(file);
    }
    std::vector<std::string> kept;
    for (const auto &path : filesIn(file.parent_path())) {
        kept.push_back(contentsOf(path));
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first damage", "second damage", "third damage"}));
}

TEST_F(PlistUserDefaultsTest, TemporaryFilesOfDeadWritersAreCleanedUp) {
    std::filesystem::create_directories(file.parent_path());
    // Far above any pid the kernel hands out, so surely not running.
    const auto abandoned = file.parent_path() / ".UserDefaults.plist.2147483646.3.tmp";
    const auto ofThisProcess =
        file.parent_path() / (".UserDefaults.plist." + std::to_string(getpid()) + ".999.tmp");
    const auto unrelated = file.parent_path() / ".UserDefaults.plist.notes.tmp";
    for (const auto &path : {abandoned, ofThisProcess, unrelated}) {
        writeFile(path, "partial");
    }
    PlistUserDefaults defaults(file);
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_TRUE(std::filesystem::exists(ofThisProcess)) << "its writer may still be at work";
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

// A writer killed at any moment leaves a file that parses and holds either the value it had
// last saved or the one it was saving, with the second key of that save beside it.
TEST_F(PlistUserDefaultsTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    {
        PlistUserDefaults defaults(file);
        defaults.setInteger("counter", 0);
        defaults.setString("copy", "0");
        ASSERT_TRUE(defaults.synchronize());
    }
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    int64_t totalSaves = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(pipeEnds[0]);
            PlistUserDefaults defaults(file);
            int64_t counter = defaults.integerForKey("counter");
            // Padding makes each save take a while, widening the window for the kill.
            const std::string padding(20000, 'p');
            for (int save = 0; save < 100000; ++save) {
                ++counter;
                defaults.setInteger("counter", counter);
                defaults.setString("copy", std::to_string(counter));
                defaults.setString("padding", padding);
                if (!defaults.synchronize()) {
                    _exit(2);
                }
                // Tells the parent the save is complete; 8 bytes are written at once.
                if (write(pipeEnds[1], &counter, sizeof counter) != sizeof counter) {
                    _exit(3);
                }
            }
            _exit(0);
        }
        close(pipeEnds[1]);
        // Should an assertion end the round early, the writer must not outlive the test; once
        // reaped, its pid is not touched again (it may belong to another process by then).
        pid_t unreaped = writer;
        const std::unique_ptr<pid_t, void (*)(pid_t *)> reaper(&unreaped, [](pid_t *pid) {
            if (*pid > 0) {
                kill(*pid, SIGKILL);
                waitpid(*pid, nullptr, 0);
            }
        });
        // The kill falls at a random moment after the writer's first save, however slowly the
        // writer starts (sanitizers make a start take longer than the whole delay).
        int64_t reported = 0;
        ASSERT_EQ(read(pipeEnds[0], &reported, sizeof reported), sizeof reported);
        int64_t confirmed = reported;
        ++totalSaves;
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        unreaped = 0;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << status;
        while (read(pipeEnds[0], &reported, sizeof reported) == sizeof reported) {
            confirmed = reported;
            ++totalSaves;
        }
        close(pipeEnds[0]);

        platform::PropertyListReading reading = platform::readPropertyListDictionary(file);
        ASSERT_EQ(reading.outcome, platform::PropertyListReading::Outcome::read)
            << "round " << round << ": " << reading.problem;
        PlistUserDefaults survivor(file);
        const int64_t counter = survivor.integerForKey("counter");
        EXPECT_TRUE(counter == confirmed || counter == confirmed + 1)
            << "round " << round << ": file holds " << counter << ", last confirmed " << confirmed;
        EXPECT_EQ(survivor.stringForKey("copy"), std::to_string(counter)) << "a mixed file";
    }
    EXPECT_GT(totalSaves, 40) << "no writer got beyond its first save: the kills proved little";
    // Every writer died mid-way; the last load above removed their temporary files.
    PlistUserDefaults last(file);
    EXPECT_EQ(filesIn(file.parent_path()), std::vector{file});
}

} // namespace
