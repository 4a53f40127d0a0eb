// What the instrument program keeps in the user's folders when other runs of it went wrong or
// ran beside it: files that writers killed mid-way left behind, and the launch counter of two
// programs started together.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <future>
#include <unistd.h>

namespace delegatetest {
namespace {

class InstrumentProgramFilesTest : public InstrumentProgramFixture {
protected:
    int runOnce(const std::string &name) {
        return testsupport::runProgram({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                        std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
                                        "--source", "simulated", "--frames", "1", "--output",
                                        (folder.path() / (name + ".png")).string()});
    }
};

// Far above any pid the kernel hands out, so surely not running.
constexpr const char *deadWriter = "2147483646";

TEST_F(InstrumentProgramFilesTest, FilesOfWritersKilledMidWayAreSweptAtStart) {
    const std::filesystem::path documents = folder.path() / "data/org.example.zelvora/Documents";
    const std::filesystem::path cache = folder.path() / "cache/org.example.zelvora";
    const std::string living = std::to_string(getpid());
    // What a kill during a translation store, a localization archive and a mail attachment
    // leaves, and the same of a writer that is still at work.
    const std::vector<std::filesystem::path> abandoned = {
        documents / (".user_en_Localizable.plist." + std::string(deadWriter) + ".0.tmp"),
        documents / (".user_de_Root.plist." + std::string(deadWriter) + ".7.tmp"),
        cache / (".UserLocalization.zip." + std::string(deadWriter) + ".0.tmp"),
        cache / (".report.txt." + std::string(deadWriter) + ".2.tmp"),
    };
    const std::vector<std::filesystem::path> kept = {
        documents / (".user_en_Localizable.plist." + living + ".0.tmp"),
        cache / (".UserLocalization.zip." + living + ".0.tmp"),
        documents / "user_en_Localizable.plist.tmp",
        cache / "UserLocalization.zip",
    };
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(cache);
    for (const auto &file : abandoned) {
        std::ofstream(file) << "cut off";
    }
    for (const auto &file : kept) {
        std::ofstream(file) << "kept";
    }
    ASSERT_EQ(runOnce("frame"), 0);
    for (const auto &file : abandoned) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    for (const auto &file : kept) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

TEST_F(InstrumentProgramFilesTest, TwoProgramsStartedTogetherEachCountTheirLaunch) {
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        auto first = std::async(std::launch::async, [&] { return runOnce("first"); });
        auto second = std::async(std::launch::async, [&] { return runOnce("second"); });
        ASSERT_EQ(first.get(), 0);
        ASSERT_EQ(second.get(), 0);
    }
    EXPECT_EQ(readRun(0).defaults->integerForKey("982e964a12ea6b5a"), 2 * rounds)
        << "the launch counter";
}

// No product ships a model, so no program opens an object store: a run through every tab of
// either product leaves no store in the documents folder or anywhere else.
TEST_F(InstrumentProgramFilesTest, ARunThroughEveryTabOfEitherProductWritesNoObjectStore) {
    std::string script;
    for (int tab = 0; tab < 3; ++tab) {
        script += "tap " + std::to_string(tab * tabWidth + tabWidth / 2) + " " +
                  std::to_string(tabBarTop + 20) + "\nwait 0.3\n";
    }
    script += "wait 10 until loaded\n";
    for (const char *product : {"magnetometer", "acceleration"}) {
        SCOPED_TRACE(product);
        ASSERT_EQ(
            testsupport::runProgram({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                     std::string(VORLUND_BUNDLES_DIR) + "/" + product, "--source",
                                     "simulated", "--script", scriptFile("tabs", script)}),
            0);
    }
    std::vector<std::string> stores;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.path().extension() == ".sqlite") {
            stores.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(stores, std::vector<std::string>{});
}

} // namespace
} // namespace delegatetest
