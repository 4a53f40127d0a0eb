// The merge of a process's dictionary of texts with what another process saved meanwhile, and
// the merged save of the file under its lock.
#include "platform/foundation/StringDictionaryMerge.h"

#include "platform/foundation/StringDictionaryFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using platform::StringDictionary;
using testing::ElementsAre;
using testing::Pair;

namespace {

TEST(StringDictionaryMergeTest, TakesOursWhereWeChangedAKeyAndTheFilesElsewhere) {
    // One key a row: what this process read (base), what it saves (ours), what the file holds
    // now (theirs); nothing: the key is absent there.
    using Text = std::optional<std::string>;
    const struct {
        const char *what;
        Text base, ours, theirs, merged;
    } cases[] = {
        {"untouched by both", "a", "a", "a", "a"},
        {"changed here only", "a", "ours", "a", "ours"},
        {"changed there only", "a", "a", "theirs", "theirs"},
        // Ours is saved later: the later edit.
        {"changed by both", "a", "ours", "theirs", "ours"},
        {"changed by both alike", "a", "same", "same", "same"},
        {"added here", {}, "ours", {}, "ours"},
        {"added there", {}, {}, "theirs", "theirs"},
        {"added by both", {}, "ours", "theirs", "ours"},
        {"removed here", "a", {}, "a", {}},
        {"removed there", "a", "a", {}, {}},
        {"removed here, changed there", "a", {}, "theirs", {}},
        {"changed here, removed there", "a", "ours", {}, "ours"},
        {"removed by both", "a", {}, {}, {}},
        // The empty text is a text: setting it is a change, not a removal.
        {"emptied here", "a", "", "a", ""},
    };
    StringDictionary base, ours, theirs;
    for (const auto &row : cases) {
        const auto put = [&row](StringDictionary &dictionary, const Text &text) {
            if (text) {
                dictionary.emplace(row.what, *text);
            }
        };
        put(base, row.base);
        put(ours, row.ours);
        put(theirs, row.theirs);
    }
    const StringDictionary merged = platform::mergedStringDictionary(base, ours, theirs);
    for (const auto &row : cases) {
        const auto found = merged.find(row.what);
        EXPECT_EQ(found == merged.end() ? Text() : Text(found->second), row.merged) << row.what;
    }
    EXPECT_EQ(merged.size(), 10u) << "no key beyond the rows'";
}

class StringDictionarySaveTest : public testing::Test {
protected:
    StringDictionary onDisk() const {
        return platform::readStringDictionaryFile(file, 1 << 20).texts;
    }
    bool save(const StringDictionary &base, const StringDictionary &ours,
              StringDictionary &merged) {
        const platform::Outcome<StringDictionary> saved =
            platform::saveMergedStringDictionary(file, base, ours, 1 << 20);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error());
        if (saved) {
            merged = saved.value();
        }
        return saved.succeeded();
    }

    testsupport::TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / "Documents" / "user_de_Strings.plist";
};

TEST_F(StringDictionarySaveTest, TwoWritersThatReadTheSameFileKeepEachOthersChanges) {
    StringDictionary merged;
    ASSERT_TRUE(save({}, {{"shared", "old"}}, merged));
    const StringDictionary read = onDisk();

    // Both read the same file; the first changes one key and saves, the second another.
    ASSERT_TRUE(save(read, {{"shared", "old"}, {"first", "1"}}, merged));
    ASSERT_TRUE(save(read, {{"shared", "new"}, {"second", "2"}}, merged));
    EXPECT_THAT(onDisk(),
                ElementsAre(Pair("first", "1"), Pair("second", "2"), Pair("shared", "new")));
    EXPECT_EQ(merged, onDisk()) << "the second now knows what the file holds";
}

TEST_F(StringDictionarySaveTest, AFileThatCannotBeReadIsKeptAsideAndOursWrittenWhole) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<plist><dict><key>x</key>";
    StringDictionary merged;
    ASSERT_TRUE(save({{"x", "1"}}, {{"x", "1"}, {"y", "2"}}, merged));
    EXPECT_THAT(onDisk(), ElementsAre(Pair("x", "1"), Pair("y", "2")));
    int keptAside = 0;
    for (const auto &entry : std::filesystem::directory_iterator(file.parent_path())) {
        keptAside +=
            entry.path().filename().string().starts_with(file.filename().string() + ".damaged-");
    }
    EXPECT_EQ(keptAside, 1);
}

} // namespace
