// The linear string-table reader, held against the property-list library's own reading of the
// same text wherever the library reads it without aborting.
#include "platform/foundation/StringDictionaryFile.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::PropertyListReading;
using platform::StringDictionaryReading;
using ReadingOutcome = PropertyListReading::Outcome;
using Texts = std::map<std::string, std::string, std::less<>>;

namespace {

// The XML declaration and DOCTYPE that a full property list starts with. Only the first readable
// case carries it, so the other cases also show that both readers take a bare plist, and even a
// bare dict, without one.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                           "\"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Each case must be read by both the property-list library and the linear reader. The linear
// reader's texts must then equal the string entries of the library's reading. A case the library
// refuses stops at the first assertion, so nothing is compared for it.
TEST(StringDictionaryFileTest, ReadsWhatThePropertyListLibraryReads) {
    // In the case with values of other kinds, only t and e are strings, so the expected map holds
    // just those two, with e empty, and the nested dictionary's x is not lifted out. A last key
    // without a value is read here, while two keys in a row are refused in the next test.
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"plain", header + "<plist version=\"1.0\"><dict><key>a</key><string>A</string>"
                           "<key>b</key><string>B b</string></dict></plist>"},
        {"escapes and CDATA", "<plist><dict><key>&lt;&amp;&gt;</key><string>x &#x263A; "
                              "&#233;<![CDATA[<raw>]]></string></dict></plist>"},
        {"blank lines kept", "<plist><dict><key>k</key><string>\n  two\n  lines\n</string>"
                             "</dict></plist>"},
        {"values of other kinds left out",
         "<plist><dict><key>n</key><integer>4</integer><key>t</key><string>T</string>"
         "<key>d</key><dict><key>x</key><string>X</string></dict><key>e</key><string/>"
         "<key>f</key><true/></dict></plist>"},
        {"the later of two equal keys", "<plist><dict><key>a</key><string>first</string>"
                                        "<key>a</key><string>second</string></dict></plist>"},
        {"a dictionary without plist", "<dict><key>a</key><string>A</string></dict>"},
        {"a last key without value", "<plist><dict><key>a</key><string>A</string><key>b</key>"
                                     "</dict></plist>"},
        {"empty dictionary", "<plist><dict/></plist>"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        const PropertyListReading library = platform::parsePropertyListDictionary(text);
        ASSERT_EQ(library.outcome, ReadingOutcome::read) << library.problem;
        const StringDictionaryReading reading = platform::parseStringDictionary(text);
        ASSERT_EQ(reading.outcome, ReadingOutcome::read) << reading.problem;
        // The expected map is drawn from the library's root rather than written out in this test,
        // so the expectation is whatever the library itself reads.
        EXPECT_EQ(reading.texts, platform::propertyListStringEntries(library.root.get()));
    }
}

// Each refusal must give the damaged outcome, a problem that contains the case's phrase, and no
// texts at all, so nothing read before the fault is kept. The phrase is matched as a part of the
// problem, so other words may surround it.
TEST(StringDictionaryFileTest, RefusesWhatIsNoDictionaryOfTexts) {
    using namespace std::string_literals;
    const struct {
        const char *name;
        std::string text;
        const char *problem;
    } cases[] = {
        {"empty", "", "empty file"},
        {"not XML", "plain words, no markup", "not an XML property list"},
        {"cut off", "<plist><dict><key>a</key><string>A", "not an XML property list"},
        {"array root", "<plist><array><string>a</string></array></plist>", "not a dictionary"},
        // The library keeps these NULs and then aborts when the text is asked for.
        {"NUL in a text", "<plist><dict><key>a</key><string>x\0y</string></dict></plist>"s,
         "not an XML property list"},
        {"NUL in a key", "<plist><dict><key>a\0b</key><string>x</string></dict></plist>"s,
         "not an XML property list"},
        {"a character reference to NUL",
         "<plist><dict><key>a</key><string>&#0;</string>"
         "</dict></plist>",
         "not an XML property list"},
        {"two keys in a row",
         "<plist><dict><key>a</key><key>b</key><string>x</string></dict>"
         "</plist>",
         "a key without a value"},
        {"a value without a key", "<plist><dict><string>x</string></dict></plist>",
         "a value without a key"},
        {"markup inside a text", "<plist><dict><key>a</key><string>x<b/></string></dict></plist>",
         "inside a key or a text"},
        {"an entity that grows",
         "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><plist><dict><key>k</key>"
         "<string>&b;&b;&b;</string></dict></plist>",
         "declares an entity"},
        // Forms a table may be found in that are not read, each said as what it is; a byte that
        // is not UTF-8 by its place in the file, counted from 1, and its line (places by hand).
        {"the old text form", "\"a\" = \"A\";\n\"b\" = \"B\";\n",
         "the old text form (\"key\" = \"value\";), not an XML property list"},
        {"the old text form, a comment first", "/* Tabs */\n\"a\" = \"A\";\n",
         "the old text form (\"key\" = \"value\";), not an XML property list"},
        {"the old text form, bare words", "\xEF\xBB\xBF  a = A;\n",
         "the old text form (\"key\" = \"value\";), not an XML property list"},
        {"binary", "bplist00\xD1\x01\x02\x51\x61\x51\x41\0\0"s,
         "a binary property list, not an XML one"},
        {"UTF-16", "\xFF\xFE<\0p\0l\0i\0s\0t\0>\0"s, "UTF-16 text, not UTF-8"},
        {"a Latin-1 letter in a text", "<plist><dict>\n<key>a</key><string>caf\xE9</string>",
         "byte 38 (0xE9, on line 2) is not UTF-8"},
        {"a cut sequence at the end", "<plist><dict></dict></plist>\n\xC3",
         "byte 30 (0xC3, on line 2) is not UTF-8"},
        {"an overlong slash", "<plist><dict><key>\xC0\xAF</key><string>x</string>",
         "byte 19 (0xC0, on line 1) is not UTF-8"},
        {"a surrogate", "<plist><dict><key>a</key><string>\xED\xA0\x80</string>",
         "byte 34 (0xED, on line 1) is not UTF-8"},
        // What is no character of XML though UTF-8 is the parser's to say.
        {"a character XML does not allow", "<plist><dict><key>a</key><string>\xEF\xBF\xBE",
         "not an XML property list: not well-formed (invalid token) on line 1"},
        // Declared as Latin-1, still read as UTF-8: string tables are.
        {"declared Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><dict>"
         "<key>a</key><string>\xE9</string></dict></plist>",
         "byte 77 (0xE9, on line 1) is not UTF-8"},
    };
    for (const auto &[name, text, problem] : cases) {
        SCOPED_TRACE(name);
        const StringDictionaryReading reading = platform::parseStringDictionary(text);
        EXPECT_EQ(reading.outcome, ReadingOutcome::damaged);
        EXPECT_NE(reading.problem.find(problem), std::string::npos) << reading.problem;
        EXPECT_TRUE(reading.texts.empty());
    }
}

// A UTF-8 text with a byte order mark before its XML, as an editor may save it, is read.
TEST(StringDictionaryFileTest, AByteOrderMarkBeforeTheXmlIsPassedOver) {
    // The three-byte mark is passed over, and the multibyte key and text after it come through
    // byte for byte, as the same bytes in the expected map.
    EXPECT_EQ(platform::parseStringDictionary("\xEF\xBB\xBF<plist><dict><key>\xC3\xA9</key>"
                                              "<string>\xE2\x82\xAC</string></dict></plist>")
                  .texts,
              (Texts{{"\xC3\xA9", "\xE2\x82\xAC"}}));
}

// The limit is 1u << 20 = 1048576 bytes. The filler is sized so that the whole file is exactly
// size bytes. A file of exactly the limit is read with its filler intact; one byte more is
// refused, with the limit named in the problem.
TEST(StringDictionaryFileTest, AFileAboveTheLimitIsNotRead) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "user_en_Strings.plist";
    const std::string start = "<plist><dict><key>a</key><string>";
    const std::string end = "</string></dict></plist>";
    constexpr std::uintmax_t limit = 1u << 20;
    for (const std::uintmax_t size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        // Truncating on each round lets the larger file replace the smaller one at the same path.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << start << std::string(size - start.size() - end.size(), 'x') << end;
        const StringDictionaryReading reading = platform::readStringDictionaryFile(file, limit);
        if (size <= limit) {
            EXPECT_EQ(reading.outcome, ReadingOutcome::read) << reading.problem;
            EXPECT_EQ(reading.texts.at("a").size(), size - start.size() - end.size());
        } else {
            EXPECT_EQ(reading.outcome, ReadingOutcome::damaged);
            EXPECT_EQ(reading.problem, "larger than 1 MiB");
        }
    }
    // A path with nothing at it gives missing, while the folder, which exists but cannot be read
    // as a file, gives unreadable. Both stay apart from damaged.
    EXPECT_EQ(platform::readStringDictionaryFile(folder.path() / "absent", limit).outcome,
              ReadingOutcome::missing);
    EXPECT_EQ(platform::readStringDictionaryFile(folder.path(), limit).outcome,
              ReadingOutcome::unreadable);
}

} // namespace

namespace {

// What the translations editor stores reads back as it was typed.
TEST(StringDictionaryFileTest, StoredTextsReadBackAsTheyWere) {
    // The texts hold what XML would otherwise change or refuse: <, & and the CDATA end ]]> inside
    // a text, \r\n and a lone \r (which an XML reader turns into \n unless they are written
    // another way), surrounding blanks, an empty key and an empty text.
    const Texts texts = {
        {"plain", "Ma bêta"},
        {"markup", "<b>&amp; \"quoted\" 'single' ]]>"},
        {"line ends", "one\ntwo\r\nthree\rfour"},
        {"blanks", "  \t leading and trailing \t  "},
        {"key\rwith a return", "x"},
        {"", "an empty key"},
        {"empty text", ""},
    };
    const StringDictionaryReading reading =
        platform::parseStringDictionary(platform::stringDictionaryXml(texts));
    ASSERT_EQ(reading.outcome, ReadingOutcome::read) << reading.problem;
    // Comparing whole maps also shows that no key is lost or added, the empty key included.
    EXPECT_EQ(reading.texts, texts);
}

} // namespace
