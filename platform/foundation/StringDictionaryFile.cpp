// The string-table reader: expat's streaming parser with a small state machine over the root
// ("plist" holding a "dict", or the "dict" alone, as the property-list library takes it), the
// dictionary, and its keys and values.
#include "platform/foundation/StringDictionaryFile.h"

#include "platform/foundation/ByteOrderMark.h"

#include <expat.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

namespace platform {
namespace {

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Where the parse is: depth 1 is the root element; the dictionary's keys and values are one
// level below the dictionary.
struct Reader {
    XML_Parser parser = nullptr;
    int depth = 0;
    int dictionaryDepth = 0; // 0 until the dictionary opens
    bool sawDictionary = false;
    std::string problem; // set when the document is refused for a reason expat does not see
    // The text of the current "key" or "string" element at depth 3, if one is open.
    enum class Collecting { nothing, key, text } collecting = Collecting::nothing;
    std::string characters;
    std::string key;
    bool hasKey = false;
    std::map<std::string, std::string, std::less<>> texts;

    void refuse(std::string why) {
        if (problem.empty()) {
            problem = std::move(why);
        }
        XML_StopParser(parser, XML_FALSE);
    }
};

void onStart(void *data, const XML_Char *name, const XML_Char **) {
    Reader &reader = *static_cast<Reader *>(data);
    ++reader.depth;
    const bool isDictionary = std::strcmp(name, "dict") == 0;
    if (reader.depth == 1 && std::strcmp(name, "plist") == 0) {
        return;
    }
    if (reader.depth <= 2 && !reader.sawDictionary) {
        if (!isDictionary) {
            reader.refuse("the root is not a dictionary");
        }
        reader.sawDictionary = true;
        reader.dictionaryDepth = reader.depth;
    } else if (reader.depth == reader.dictionaryDepth + 1 && reader.dictionaryDepth > 0) {
        reader.characters.clear();
        if (std::strcmp(name, "key") == 0) {
            if (reader.hasKey) {
                reader.refuse("a key without a value");
            }
            reader.collecting = Reader::Collecting::key;
        } else if (!reader.hasKey) {
            reader.refuse("a value without a key");
        } else {
            reader.collecting = std::strcmp(name, "string") == 0 ? Reader::Collecting::text
                                                                 : Reader::Collecting::nothing;
        }
    } else if (reader.collecting != Reader::Collecting::nothing) {
        reader.refuse("an element inside a key or a text");
    }
}

void onEnd(void *data, const XML_Char *) {
    Reader &reader = *static_cast<Reader *>(data);
    if (reader.depth == reader.dictionaryDepth) {
        // What follows the dictionary is not read, as the property-list library ignores it.
        reader.dictionaryDepth = -1;
    } else if (reader.depth == reader.dictionaryDepth + 1 && reader.dictionaryDepth > 0) {
        switch (reader.collecting) {
        case Reader::Collecting::key:
            reader.key = std::move(reader.characters);
            reader.hasKey = true;
            break;
        case Reader::Collecting::text:
            reader.texts.insert_or_assign(std::move(reader.key), std::move(reader.characters));
            reader.hasKey = false;
            break;
        case Reader::Collecting::nothing:
            reader.hasKey = false; // a value of another kind: its entry is left out
            break;
        }
        reader.collecting = Reader::Collecting::nothing;
        reader.characters.clear();
    }
    --reader.depth;
}

void onCharacters(void *data, const XML_Char *text, int length) {
    Reader &reader = *static_cast<Reader *>(data);
    if (reader.collecting != Reader::Collecting::nothing) {
        reader.characters.append(text, static_cast<size_t>(length));
    }
}

// Property lists have no use for entities of their own; declaring one is how a document makes
// a small file expand without bound.
void onEntityDeclaration(void *data, const XML_Char *, int, const XML_Char *, int, const XML_Char *,
                         const XML_Char *, const XML_Char *, const XML_Char *) {
    static_cast<Reader *>(data)->refuse("declares an entity");
}

StringDictionaryReading damaged(std::string problem) {
    StringDictionaryReading reading;
    reading.outcome = PropertyListReading::Outcome::damaged;
    reading.problem = std::move(problem);
    return reading;
}

struct IconvClose {
    void operator()(iconv_t converter) const { iconv_close(converter); }
};

// The offset of the first byte that starts no UTF-8 sequence, by glibc's converter (which also
// refuses overlong forms, surrogates and code points past U+10FFFF); nothing when all is UTF-8.
std::optional<std::size_t> firstByteNotUtf8(std::string_view text) {
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose> converter(
        iconv_open("UTF-32LE", "UTF-8"));
    if (converter.get() == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt; // glibc always has both; nothing to say without them
    }
    char *input = const_cast<char *>(text.data()); // iconv's interface; it only reads
    std::size_t inputLeft = text.size();
    while (inputLeft > 0) {
        char buffer[4096];
        char *output = buffer;
        std::size_t outputLeft = sizeof buffer;
        if (iconv(converter.get(), &input, &inputLeft, &output, &outputLeft) ==
                static_cast<std::size_t>(-1) &&
            errno != E2BIG) {
            // EILSEQ, or EINVAL for a sequence cut off by the end.
            return static_cast<std::size_t>(input - text.data());
        }
    }
    return std::nullopt;
}

// What a table in the old text form starts with, after blanks: a quoted key, a comment, or a
// bare key and its "=".
bool isOldTextForm(std::string_view text) {
    text = withoutByteOrderMark(text);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    if (text.starts_with('"') || text.starts_with("/*") || text.starts_with("//")) {
        return true;
    }
    const std::size_t keyEnd = text.find_first_not_of(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.$-");
    if (keyEnd == 0 || keyEnd == std::string_view::npos) {
        return false;
    }
    const std::size_t equals = text.find_first_not_of(" \t", keyEnd);
    return equals != std::string_view::npos && text[equals] == '=';
}

// Why expat refused the text, in the words of its user: the forms a table may not take, a byte
// that is not UTF-8 (by its place, counted from 1, and its line), or expat's own error.
std::string whyNotRead(std::string_view text, XML_Parser parser) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return "UTF-16 text, not UTF-8";
    }
    if (text.starts_with("bplist")) {
        return "a binary property list, not an XML one";
    }
    if (isOldTextForm(text)) {
        return "the old text form (\"key\" = \"value\";), not an XML property list";
    }
    const XML_Index failedAt = XML_GetCurrentByteIndex(parser);
    if (const std::optional<std::size_t> notUtf8 = firstByteNotUtf8(text);
        notUtf8 && (failedAt < 0 || *notUtf8 <= static_cast<std::size_t>(failedAt))) {
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(*notUtf8), '\n');
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[*notUtf8]));
        return "byte " + std::to_string(*notUtf8 + 1) + " (" + byte + ", on line " +
               std::to_string(line + 1) + ") is not UTF-8";
    }
    return std::string("not an XML property list: ") + XML_ErrorString(XML_GetErrorCode(parser)) +
           " on line " + std::to_string(XML_GetCurrentLineNumber(parser));
}

} // namespace

StringDictionaryReading parseStringDictionary(std::string_view text) {
    if (text.empty()) {
        return damaged("empty file");
    }
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return damaged("larger than any property list of this program");
    }
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser) {
        return damaged("no memory for the parser");
    }
    Reader reader;
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    const XML_Status status =
        XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    if (!reader.problem.empty()) {
        return damaged(reader.problem);
    }
    if (status != XML_STATUS_OK) {
        return damaged(whyNotRead(text, parser.get()));
    }
    if (!reader.sawDictionary) {
        return damaged("the root is not a dictionary");
    }
    StringDictionaryReading reading;
    reading.outcome = PropertyListReading::Outcome::read;
    reading.texts = std::move(reader.texts);
    return reading;
}

StringDictionaryReading readStringDictionaryFile(const std::filesystem::path &file,
                                                 std::uintmax_t maximumSize) {
    BoundedFileReading contents = readBoundedFile(
        file, maximumSize, "larger than " + std::to_string(maximumSize >> 20) + " MiB");
    if (contents.outcome != PropertyListReading::Outcome::read) {
        StringDictionaryReading reading;
        reading.outcome = contents.outcome;
        reading.problem = std::move(contents.problem);
        return reading;
    }
    return parseStringDictionary(contents.contents);
}

} // namespace platform
