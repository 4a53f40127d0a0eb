#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/SaveLock.h"
#include "platform/log/SystemLog.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::contentsOf;

using platform::PlistUserDefaults;
using testsupport::TemporaryConfigHome;
using testsupport::TemporaryFolder;

namespace {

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

// A property list whose dictionary root holds `depth` levels of open and close.
std::string nested(const std::string &open, const std::string &close, int depth) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>deep</key>";
    for (int level = 0; level < depth; ++level) {
        text += open;
    }
    text += "<true/>";
    for (int level = 0; level < depth; ++level) {
        text += close;
    }
    return text + "</dict></plist>";
}

// Runs the session in a process of its own and answers its result (the process's exit status),
// or more than 127 when it ended by a signal; fails the test when it has not ended within a
// minute (a session that waits for a FIFO).
int sessionInChild(const std::function<int()> &session) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(session());
    }
    return testsupport::waitForEnd(child, std::chrono::seconds(60), "the session");
}

// Lowers the process's descriptor limit to the descriptors it has open, so that every open from
// here on fails as when the process has none left.
void exhaustDescriptors() {
    // open answers the lowest free number: every one below it is in use.
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowestFree);
    const rlimit limit{rlim_t(lowestFree), rlim_t(lowestFree)};
    setrlimit(RLIMIT_NOFILE, &limit);
}

// A save of a process that saves while others do: the lock is held whenever another's save
// runs, and a save never waits for it (the program tries again on its run loop, as the tests of
// the batch saves show); here the process tries until its save lands, for at most a minute.
bool saveWhenTheLockIsFree(PlistUserDefaults &defaults) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!defaults.synchronize()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs each body in a process of its own. A body prepares, then calls its release, which waits
// until every process has prepared, so that what follows runs in all of them together; its
// answer is its exit status. Fails unless every process ends with status 0.
using ReleasedTogether = std::function<int(const std::function<bool()> &release)>;
void runInProcessesReleasedTogether(const std::vector<ReleasedTogether> &bodies) {
    int ready[2], start[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const ReleasedTogether &body : bodies) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(body([&] {
                char byte = 0;
                return write(ready[1], &byte, 1) == 1 && read(start[0], &byte, 1) == 1;
            }));
        }
        children.push_back(child);
    }
    for (size_t prepared = 0; prepared < bodies.size(); ++prepared) {
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
    }
    const std::string release(bodies.size(), 'r');
    ASSERT_EQ(write(start[1], release.data(), release.size()), ssize_t(release.size()));
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int end : {ready[0], ready[1], start[0], start[1]}) {
        close(end);
    }
}

// Stands for the main run loop: the saves a store asks for wait until the test ends the turn,
// or lets the time of a retry pass.
class ManualTurns {
public:
    explicit ManualTurns(PlistUserDefaults &defaults) {
        defaults.setSaveScheduler([this](double delay, std::function<void()> save) {
            _asked.emplace_back(delay, std::move(save));
            return true;
        });
    }
    // The pauses of the saves asked for and not yet run (0 for the end of the turn).
    std::vector<double> asked() const {
        std::vector<double> delays;
        for (const auto &entry : _asked) {
            delays.push_back(entry.first);
        }
        return delays;
    }
    // Runs the saves asked for with at most the pause given; answers how many ran.
    int end(double pause = 0) {
        std::vector<std::pair<double, std::function<void()>>> due;
        std::erase_if(_asked, [&](auto &entry) {
            if (entry.first > pause) {
                return false;
            }
            due.push_back(std::move(entry));
            return true;
        });
        for (auto &entry : due) {
            entry.second();
        }
        return static_cast<int>(due.size());
    }

private:
    std::vector<std::pair<double, std::function<void()>>> _asked;
};

// Counts the times a file is renamed into place in its folder: each save is one.
class SaveCounter {
public:
    explicit SaveCounter(const std::filesystem::path &file)
        : _name(file.filename().string()), _descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        std::filesystem::create_directories(file.parent_path());
        inotify_add_watch(_descriptor, file.parent_path().c_str(), IN_MOVED_TO);
    }
    ~SaveCounter() { close(_descriptor); }
    // The saves since the last call; the kernel queues each event before the rename returns.
    int saves() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(_descriptor, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                count += event->len > 0 && _name == event->name;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    std::string _name;
    int _descriptor;
};

class PlistUserDefaultsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "app" / "UserDefaults.plist";
    // The lock file that saves of every process take; it stays.
    std::filesystem::path lockFile = file.string() + ".lock";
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
    EXPECT_EQ(filesIn(file.parent_path()), (std::vector{file, lockFile}))
        << "no temporary file left";
    ASSERT_EQ(stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "the folder is private too";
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
    using namespace std::string_literals;
    const std::pair<const char *, std::string> cases[] = {
        {"garbage", "this is not a property list"},
        {"empty", ""},
        {"truncated", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                      "\n\t<key>a</key>\n\t<integer>1</int"},
        {"array root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer>"
                       "</array></plist>"},
        {"binary", std::string("bplist00\xd1\x01\x02\0\0\xff", 14)},
        // Nesting that the library would take (and free, and write) one call per level.
        {"nested past the limit", nested("<dict><key>a</key>", "</dict>", 300)},
        {"array nested 200,000 deep", nested("<array>", "</array>", 200000)},
        // The library keeps a raw NUL inside a text, then aborts when the text is asked for.
        {"NUL in a text", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"
                          "<string>x\0y</string></dict></plist>"s},
        {"NUL in a key", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a\0b</key>"
                         "<string>x</string></dict></plist>"s},
    };
    for (const auto &[name, contents] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, contents);
        std::vector<std::string> lines;
        platform::setLogObserver(
            [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });
        {
            PlistUserDefaults defaults(file);
            EXPECT_FALSE(defaults.hasObject("a"));
            defaults.setInteger("a", 7);
            ASSERT_TRUE(defaults.synchronize());
        }
        platform::setLogObserver({});
        auto files = filesIn(file.parent_path());
        std::erase(files, lockFile);
        ASSERT_EQ(files.size(), 2u);
        const auto &keptAside = files[0] == file ? files[1] : files[0];
        EXPECT_TRUE(keptAside.filename().string().starts_with("UserDefaults.plist.damaged-"))
            << keptAside;
        EXPECT_EQ(contentsOf(keptAside), contents) << "the damaged file is kept as it was";
        EXPECT_EQ(PlistUserDefaults(file).integerForKey("a"), 7);
        // Said once: the file, where it went, and what this run has instead.
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        for (const std::string &part :
             {file.string() + " cannot be used (", "kept as " + keptAside.string(),
              std::string("this run starts from the defaults")}) {
            EXPECT_NE(lines[0].find(part), std::string::npos) << part << "\n in " << lines[0];
        }
    }
}

// A file that cannot be read says nothing of what it holds, and the cause may pass (no
// descriptor left for a moment): it stays as it is, the session runs on the defaults, saves
// nothing over it and says so once; the next session finds the values.
TEST_F(PlistUserDefaultsTest, AFileThatCannotBeReadIsLeftAsItIsAndNotSavedOver) {
    const std::string saved =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>tab</key><integer>2</integer>"
        "</dict></plist>";
    struct Case {
        const char *name;
        std::function<void()> prepare;
        bool noDescriptorLeft; // the session opens the store with every descriptor in use
        const char *problem;
    };
    const Case cases[] = {
        {"no descriptor left", [&] { writeFile(file, saved); }, true, "Too many open files"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false, "not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, false, "not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        c.prepare();
        const std::vector<std::filesystem::path> before = filesIn(file.parent_path());
        const std::string contents = std::filesystem::is_regular_file(file) ? contentsOf(file) : "";
        // Its bits say what went wrong: 1 a value read, 2 a save made, 4 not told exactly once.
        const int status = sessionInChild([&] {
            int lines = 0;
            platform::setLogObserver([&](platform::LogLevel, const std::string &line) {
                lines += line.find("cannot be read (" + std::string(c.problem) + ")") !=
                             std::string::npos &&
                         line.find("leaves the file as it is") != std::string::npos;
            });
            if (c.noDescriptorLeft) {
                exhaustDescriptors();
            }
            int problems = 0;
            {
                PlistUserDefaults defaults(file);
                problems |= defaults.hasObject("tab") ? 1 : 0;
                defaults.setInteger("tab", 5);
                problems |= defaults.synchronize() ? 2 : 0;
            }
            return problems | (lines == 1 ? 0 : 4);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(filesIn(file.parent_path()), before) << "nothing kept aside, made or removed";
        if (!contents.empty()) {
            EXPECT_EQ(contentsOf(file), contents);
            EXPECT_EQ(PlistUserDefaults(file).integerForKey("tab"), 2) << "the next session";
        }
    }
}

// A file kept in another folder (of dotfiles, say) behind a link is read through the link, and
// saves replace it there, the link staying as it is.
TEST_F(PlistUserDefaultsTest, ALinkIsReadThroughAndSavedThroughToItsTarget) {
    const std::filesystem::path dotfiles = folder.path() / "dotfiles";
    const std::filesystem::path target = dotfiles / "UserDefaults.plist";
    std::filesystem::create_directories(dotfiles);
    std::filesystem::create_directories(file.parent_path());
    writeFile(target, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>tab</key>"
                      "<integer>2</integer></dict></plist>");
    std::filesystem::create_symlink("../dotfiles/UserDefaults.plist", file);
    struct stat earlier;
    ASSERT_EQ(stat(target.c_str(), &earlier), 0);
    {
        PlistUserDefaults defaults(file);
        EXPECT_EQ(defaults.integerForKey("tab"), 2);
        defaults.setInteger("tab", 3);
        EXPECT_TRUE(defaults.synchronize());
    }
    ASSERT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(std::filesystem::read_symlink(file), "../dotfiles/UserDefaults.plist");
    EXPECT_EQ(PlistUserDefaults(target).integerForKey("tab"), 3);
    struct stat replaced;
    ASSERT_EQ(stat(target.c_str(), &replaced), 0);
    EXPECT_NE(replaced.st_ino, earlier.st_ino) << "replaced by a whole new file, not rewritten";
    EXPECT_EQ(filesIn(dotfiles), std::vector<std::filesystem::path>{target});
    EXPECT_EQ(filesIn(file.parent_path()), (std::vector<std::filesystem::path>{file, lockFile}));
}

TEST_F(PlistUserDefaultsTest, KeysAndTextsWithANulAreRefused) {
    PlistUserDefaults defaults(file);
    ASSERT_TRUE(defaults.setString("x", "kept"));
    const std::string_view keyWithNul("x\0y", 3);
    EXPECT_FALSE(defaults.setInteger(keyWithNul, 5));
    EXPECT_FALSE(defaults.setString(keyWithNul, "other"));
    EXPECT_FALSE(defaults.removeObject(keyWithNul));
    EXPECT_FALSE(defaults.setString("x", std::string_view("cut\0off", 7)));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(PlistUserDefaults(file).stringForKey("x"), "kept");
}

// Two processes writing the same user defaults, each saving after every write, keep every key
// of both; a key one of them removed stays removed and a key neither touched stays.
TEST_F(PlistUserDefaultsTest, TwoProcessesSavingTogetherKeepEachOthersKeys) {
    {
        PlistUserDefaults defaults(file);
        defaults.setString("untouched", "yes");
        defaults.setString("removed by a", "yes");
    }
    constexpr int writes = 100;
    std::vector<ReleasedTogether> writers;
    for (const std::string prefix : {"a", "b"}) {
        writers.push_back([&, prefix](const std::function<bool()> &release) {
            // Both load before either saves, so neither has seen the other's keys.
            PlistUserDefaults defaults(file);
            if (!release()) {
                return 3;
            }
            if (prefix == "a") {
                defaults.removeObject("removed by a");
            }
            for (int index = 0; index < writes; ++index) {
                defaults.setInteger(prefix + std::to_string(index), index);
                if (!saveWhenTheLockIsFree(defaults)) {
                    return 2;
                }
            }
            return 0;
        });
    }
    runInProcessesReleasedTogether(writers);
    PlistUserDefaults merged(file);
    for (const char *prefix : {"a", "b"}) {
        for (int index = 0; index < writes; ++index) {
            const std::string key = prefix + std::to_string(index);
            EXPECT_EQ(merged.integerForKey(key), index) << key;
            if (!merged.hasObject(key)) {
                break; // one message for a side that lost its keys
            }
        }
    }
    EXPECT_EQ(merged.stringForKey("untouched"), "yes");
    EXPECT_FALSE(merged.hasObject("removed by a"));
}

TEST_F(PlistUserDefaultsTest, AConfigurationFolderThatIsAFileIsNamedInTheLog) {
    TemporaryConfigHome configHome;
    const auto notAFolder = folder.path() / "config-file";
    writeFile(notAFolder, "a file, not a folder");
    setenv("XDG_CONFIG_HOME", notAFolder.c_str(), 1);
    std::vector<std::string> lines;
    platform::setLogObserver(
        [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });
    {
        PlistUserDefaults defaults(PlistUserDefaults::fileForApplication("instrument"));
        defaults.setInteger("a", 1);
        EXPECT_FALSE(defaults.synchronize());
        platform::setLogObserver({});
    }
    ASSERT_FALSE(lines.empty());
    for (const std::string &line : lines) {
        EXPECT_NE(line.find(notAFolder.string() + " is not a folder"), std::string::npos) << line;
        EXPECT_EQ(line.find("still in the way"), std::string::npos) << line;
    }
    EXPECT_EQ(contentsOf(notAFolder), "a file, not a folder");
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

// A writer killed at any moment during a stream of batches leaves a file that parses and holds
// either the value it had last saved or the one it was saving, with the second key of that
// batch beside it.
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
            ManualTurns turns(defaults);
            int64_t counter = defaults.integerForKey("counter");
            // Padding makes each save take a while, widening the window for the kill.
            const std::string padding(20000, 'p');
            for (int save = 0; save < 100000; ++save) {
                // A batch of a turn: the three writes are saved together at its end.
                ++counter;
                defaults.setInteger("counter", counter);
                defaults.setString("copy", std::to_string(counter));
                defaults.setString("padding", padding);
                if (turns.end() != 1) {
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
    EXPECT_EQ(filesIn(file.parent_path()), (std::vector{file, lockFile}));
}

} // namespace

namespace {

TEST_F(PlistUserDefaultsTest, TheWritesOfATurnAreSavedOnceAtItsEnd) {
    SaveCounter counter(file);
    PlistUserDefaults defaults(file);
    ManualTurns turns(defaults);
    for (int index = 0; index < 60; ++index) {
        defaults.setInteger("key " + std::to_string(index), index);
    }
    EXPECT_EQ(turns.asked(), std::vector<double>{0}) << "one save, at the end of the turn";
    EXPECT_EQ(counter.saves(), 0);
    EXPECT_EQ(turns.end(), 1);
    EXPECT_EQ(counter.saves(), 1);
    PlistUserDefaults reread(file);
    for (int index = 0; index < 60; ++index) {
        EXPECT_EQ(reread.integerForKey("key " + std::to_string(index)), index);
    }
    // The next turn's writes are the next batch.
    defaults.setBool("later", true);
    EXPECT_EQ(turns.end(), 1);
    EXPECT_EQ(counter.saves(), 1);
    // An explicit save does not wait for the turn.
    defaults.setBool("later", false);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(counter.saves(), 1);
    EXPECT_EQ(turns.end(), 1) << "the save asked for finds nothing left";
    EXPECT_EQ(counter.saves(), 0);
}

TEST_F(PlistUserDefaultsTest, AWriteThatLeavesTheValueAsItIsSavesNothing) {
    using Write = std::function<void(PlistUserDefaults &)>;
    const auto stored = [](PlistUserDefaults &defaults) {
        defaults.setBool("boolean", true);
        defaults.setInteger("integer", -3);
        defaults.setDouble("double", 0.25);
        defaults.setFloat("float", 0.1f);
        defaults.setString("string", "text");
    };
    const struct {
        const char *name;
        Write write;
        bool saves;
    } cases[] = {
        {"same Boolean", [](auto &d) { d.setBool("boolean", true); }, false},
        {"same integer", [](auto &d) { d.setInteger("integer", -3); }, false},
        {"same double", [](auto &d) { d.setDouble("double", 0.25); }, false},
        {"same float", [](auto &d) { d.setFloat("float", 0.1f); }, false},
        {"same text", [](auto &d) { d.setString("string", "text"); }, false},
        {"removal of an absent key", [](auto &d) { d.removeObject("absent"); }, false},
        {"everything again", stored, false},
        // Same text form, another kind: what a reader of the file gets changes.
        {"integer where a Boolean was", [](auto &d) { d.setInteger("boolean", 1); }, true},
        {"text where an integer was", [](auto &d) { d.setString("integer", "-3"); }, true},
        {"other text", [](auto &d) { d.setString("string", "Text"); }, true},
        {"removal", [](auto &d) { d.removeObject("string"); }, true},
    };
    for (const auto &[name, write, saves] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(file.parent_path());
        {
            PlistUserDefaults first(file);
            stored(first);
        }
        SaveCounter counter(file);
        PlistUserDefaults defaults(file);
        ManualTurns turns(defaults);
        write(defaults);
        EXPECT_EQ(turns.end(), saves ? 1 : 0);
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(counter.saves(), saves ? 1 : 0);
    }
}

// A save that fails (here a file where the folder belongs, as a full disk fails every save the
// same way) is told once and tried again after growing pauses, not at every later change; once
// the cause is gone, the next try saves everything.
TEST_F(PlistUserDefaultsTest, AFailedSaveIsToldOnceAndTriedAgainAfterGrowingPauses) {
    std::vector<std::string> lines;
    platform::setLogObserver(
        [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });
    writeFile(file.parent_path(), "in the way");
    {
        PlistUserDefaults defaults(file);
        ManualTurns turns(defaults);
        defaults.setInteger("a", 1);
        EXPECT_EQ(turns.end(), 1);
        EXPECT_EQ(turns.asked(), std::vector<double>{PlistUserDefaults::firstRetryDelay});
        for (int frame = 0; frame < 60; ++frame) {
            defaults.setInteger("frame", frame);
            EXPECT_EQ(turns.end(), 0) << "no save at the end of a turn while a retry waits";
        }
        std::vector<double> pauses;
        for (int retry = 0; retry < 8; ++retry) {
            ASSERT_EQ(turns.asked().size(), 1u);
            pauses.push_back(turns.asked()[0]);
            EXPECT_EQ(turns.end(pauses.back()), 1);
        }
        EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 64}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("not saved"), std::string::npos) << lines[0];

        std::filesystem::remove(file.parent_path());
        EXPECT_EQ(turns.end(PlistUserDefaults::longestRetryDelay), 1);
        EXPECT_TRUE(turns.asked().empty());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find("saved again"), std::string::npos) << lines[1];
        // Saving works as before: the next change is saved at the end of its turn.
        defaults.setInteger("b", 2);
        EXPECT_EQ(turns.asked(), std::vector<double>{0});
        EXPECT_EQ(turns.end(), 1);
        platform::setLogObserver({});
    }
    PlistUserDefaults reread(file);
    EXPECT_EQ(reread.integerForKey("a"), 1);
    EXPECT_EQ(reread.integerForKey("frame"), 59);
    EXPECT_EQ(reread.integerForKey("b"), 2);
}

// Another process holds the save lock (a user's `flock FILE.lock sleep 300`): a save never
// waits for it, but is tried again every SaveLock::retryDelay seconds, said once, and lands as
// soon as the lock is free. A program that ends while the lock is still held says its changes
// are lost.
TEST_F(PlistUserDefaultsTest, ASaveLockHeldElsewhereDelaysTheSaveUntilItIsFree) {
    // A lock on a descriptor of its own, as another process's.
    const auto holdLock = [&] {
        const int held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(flock(held, LOCK_EX), 0);
        return held;
    };
    std::vector<std::string> lines;
    platform::setLogObserver(
        [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });
    {
        PlistUserDefaults earlier(file);
        earlier.setInteger("earlier", 1);
        ASSERT_TRUE(earlier.synchronize());
    }
    PlistUserDefaults defaults(file);
    ManualTurns turns(defaults);
    int held = holdLock();
    {
        const testsupport::Watchdog watchdog(std::chrono::seconds(60), "a save under a held lock");
        defaults.setInteger("a", 1);
        EXPECT_EQ(turns.end(), 1);
        for (int retry = 0; retry < 4; ++retry) {
            ASSERT_EQ(turns.asked(), std::vector<double>{platform::SaveLock::retryDelay});
            EXPECT_EQ(turns.end(platform::SaveLock::retryDelay), 1);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("not saved yet: another process holds its lock " + lockFile.string()),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(defaults.integerForKey("a"), 1) << "the session has the change meanwhile";
    EXPECT_FALSE(PlistUserDefaults(file).hasObject("a"));

    close(held);
    EXPECT_EQ(turns.end(platform::SaveLock::retryDelay), 1);
    EXPECT_TRUE(turns.asked().empty());
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_NE(lines[1].find("saved again"), std::string::npos) << lines[1];
    {
        const PlistUserDefaults saved(file);
        EXPECT_EQ(saved.integerForKey("a"), 1);
        EXPECT_EQ(saved.integerForKey("earlier"), 1);
    }

    held = holdLock();
    defaults.setInteger("b", 2);
    EXPECT_FALSE(defaults.saveBeforeEnd());
    close(held);
    platform::setLogObserver({});
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_NE(lines[2].find("not saved before the program ended: another process holds its lock"),
              std::string::npos)
        << lines[2];
    EXPECT_FALSE(PlistUserDefaults(file).hasObject("b"));
}

// A folder put in the file's place while the program runs stops the save at its write: that is
// what the line says, with the system's reason, and the next save after the folder has gone
// succeeds.
TEST_F(PlistUserDefaultsTest, AFolderInTheFilesPlaceFailsTheSaveAsTheWriteItIs) {
    {
        PlistUserDefaults earlier(file);
        earlier.setInteger("a", 1);
        ASSERT_TRUE(earlier.synchronize());
    }
    std::vector<std::string> lines;
    platform::setLogObserver(
        [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });
    PlistUserDefaults defaults(file);
    ASSERT_EQ(defaults.integerForKey("a"), 1);
    ASSERT_TRUE(std::filesystem::remove(file));
    std::filesystem::create_directory(file);
    defaults.setInteger("a", 2);
    EXPECT_FALSE(defaults.synchronize());
    platform::setLogObserver({});
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("not saved: cannot write " + file.string() + ": Is a directory"),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(std::filesystem::is_empty(file)) << "the folder is left as it is";

    std::filesystem::remove(file);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(PlistUserDefaults(file).integerForKey("a"), 2);
}

// Two programs started together, each counting its launch: both load the same count, yet no
// launch is lost, because each increment applies to the file's count under the save lock.
TEST_F(PlistUserDefaultsTest, CountersOfTwoProcessesLoseNoIncrement) {
    constexpr int rounds = 5;
    const ReleasedTogether launch = [&](const std::function<bool()> &release) {
        PlistUserDefaults defaults(file);
        if (!release()) {
            return 3;
        }
        defaults.updateInteger("launches", [](int64_t count) { return count + 1; });
        return saveWhenTheLockIsFree(defaults) ? 0 : 2;
    };
    for (int round = 0; round < rounds; ++round) {
        runInProcessesReleasedTogether({launch, launch});
    }
    EXPECT_EQ(PlistUserDefaults(file).integerForKey("launches"), 2 * rounds);
}

// Updates made while another process saved, and a plain write after them, in the order made.
TEST_F(PlistUserDefaultsTest, UpdatesApplyToTheFilesValueUntilAPlainWrite) {
    PlistUserDefaults mine(file);
    ManualTurns turns(mine);
    mine.updateInteger("count", [](int64_t count) { return count + 1; });
    mine.updateInteger("count", [](int64_t count) { return count * 10; });
    {
        PlistUserDefaults other(file);
        other.setInteger("count", 5);
        other.setString("plain", "theirs");
    }
    EXPECT_EQ(mine.integerForKey("count"), 10) << "from 0 as this process knew it";
    EXPECT_EQ(turns.end(), 1);
    EXPECT_EQ(mine.integerForKey("count"), 60) << "(5 + 1) * 10";
    mine.setString("plain", "mine");
    mine.updateInteger("plain", [](int64_t count) { return count + 7; });
    {
        PlistUserDefaults other(file);
        other.setInteger("plain", 100);
    }
    EXPECT_EQ(turns.end(), 1);
    EXPECT_EQ(PlistUserDefaults(file).integerForKey("plain"), 7) << "the plain write won";
    EXPECT_EQ(PlistUserDefaults(file).integerForKey("count"), 60);
}

} // namespace
