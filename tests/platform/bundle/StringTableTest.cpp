#include "platform/bundle/StringTable.h"

#include "tests/support/LogRecorder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The lines that hold the text.
std::vector<std::string> linesHolding(const std::vector<std::string> &lines,
                                      const std::string &text) {
    std::vector<std::string> found;
    for (const std::string &line : lines) {
        if (line.find(text) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// Tables that cannot be read, each read three times (as the bundle's lookups and the translation
// editor read one table), once by another spelling of its path: each is named once, with what
// is wrong with it, and reads as empty. A missing table says nothing: most tables a lookup asks
// for are not there.
TEST(StringTableTest, ATableThatCannotBeReadIsNamedOnceWithWhatIsWrong) {
    testsupport::TemporaryFolder folder;
    const fs::path lproj = folder.path() / "en.lproj";
    fs::create_directories(lproj);
    const struct {
        const char *name;
        std::string contents; // empty: a FIFO
        const char *problem;
    } cases[] = {
        {"Old.strings", "\"TAB_FIELD\" = \"Field\";\n",
         ": the old text form (\"key\" = \"value\";), not an XML property list"},
        // "Feld" with an "ä" of Latin-1 in the second line.
        {"Latin1.strings",
         "<plist><dict>\n<key>TAB_FIELD</key><string>F\xE4ld</string></dict></plist>",
         ": byte 44 (0xE4, on line 2) is not UTF-8"},
        {"Binary.strings", std::string("bplist00\xD1\x01\x02", 11),
         ": a binary property list, not an XML one"},
        {"Fifo.strings", "", ": not a regular file"},
    };
    testsupport::LogRecorder log;
    for (const auto &[name, contents, problem] : cases) {
        if (contents.empty()) {
            ASSERT_EQ(::mkfifo((lproj / name).c_str(), 0600), 0);
        } else {
            std::ofstream(lproj / name, std::ios::binary) << contents;
        }
        for (const fs::path &file :
             {lproj / name, lproj / name, folder.path() / "en.lproj/../en.lproj" / name}) {
            EXPECT_TRUE(platform::StringTable::read(file).texts().empty()) << name;
        }
    }
    EXPECT_TRUE(platform::StringTable::read(lproj / "Missing.strings").texts().empty());

    const std::vector<std::string> lines = log.lines();
    for (const auto &[name, contents, problem] : cases) {
        SCOPED_TRACE(name);
        const std::vector<std::string> named =
            linesHolding(lines, "string table " + (lproj / name).string() + " cannot be read");
        ASSERT_EQ(named.size(), 1u) << testing::PrintToString(lines);
        EXPECT_NE(named[0].find(problem), std::string::npos) << named[0];
    }
    EXPECT_TRUE(linesHolding(lines, "Missing.strings").empty());
}

} // namespace
