/*
 * Drives XMLStreamReaderImpl through in-memory documents and checks the events, text, attributes
 * and error messages it reports. Each document is served by MBufferedInputStreamProviderBytes
 * behind a 1024-byte MBufferedInputStream. The reader is made either by XMLInputFactory or, for
 * the limit cases, directly. trace turns a whole read into one string of event lines, so
 * table-driven cases compare it with an expected transcript, and the same tables are rerun with
 * small delivery sizes so tokens are split across provider reads. RepeatingProvider produces
 * inputs past the reader's length, count and depth limits without holding them in memory.
 */
#include "vorlund/xml/XMLStreamReaderImpl.h"

#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/xml/XMLInputFactory.h"
#include "vorlund/xml/XMLStreamException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using namespace vorlund;

namespace {

// A document read through a 1024-byte block stream, as every creator in the system reads.
class Document {
public:
    // largestDelivery caps how many bytes the provider hands over per read: the default of 1 << 30
    // hands over the whole text at once, while values such as 1 or 7 make tokens straddle reads.
    // stream is declared before reader, so it is built first and the factory receives the address
    // of a finished stream; the reader holds that address and so cannot outlive the Document.
    explicit Document(std::string_view text, int32_t largestDelivery = 1 << 30)
        : stream(new MBufferedInputStreamProviderBytes(MBytesCRef(text.data(), text.size()),
                                                       largestDelivery),
                 1024),
          reader(XMLInputFactory().createXMLStreamReader(&stream)) {}

    MBufferedInputStream stream;
    MSimpleSharedPointer<XMLStreamReader> reader;
};

// Converts reader text to UTF-8 so expected transcripts can be written as narrow literals.
std::string narrow(const MStringCRef &text) {
    return text.toUtf8();
}

// One line per event: the number, then what the reader reports in that state.
std::string describeEvent(XMLStreamReader &reader, int32_t event) {
    // For <a k="v"> the line is "1 a k=v". For the text x inside a it is "4 'x' a", because after
    // a characters event getLocalName still names the enclosing element. Before the root element
    // that name is empty, which leaves a trailing space, as in "4 'x' ".
    std::string line = std::to_string(event);
    if (event == XMLEvent::characters) {
        line += " '" + narrow(reader.getText()) + "'";
    }
    // The endDocument line carries only its number, so a complete transcript always ends with "8".
    if (event != XMLEvent::endDocument) {
        line += " " + reader.getLocalName().text();
    }
    if (event == XMLEvent::startElement) {
        // Attributes are listed in the order the reader indexes them, which the cases show is
        // document order.
        for (int32_t i = 0; i < reader.getAttributeCount(); ++i) {
            line += " " + reader.getAttributeLocalName(i).text() + "=" +
                    narrow(reader.getAttributeValue(i));
        }
    }
    return line;
}

// The whole event sequence of a document, ending with the error message if one is thrown.
std::string trace(std::string_view text, int32_t largestDelivery = 1 << 30) {
    // Reads until hasNext turns false. A thrown XMLStreamException ends the transcript with an
    // error line, so the events before a failure are still compared; any other exception escapes
    // to the test.
    Document document(text, largestDelivery);
    std::string result;
    try {
        while (document.reader->hasNext()) {
            const int32_t event = document.reader->next();
            result += describeEvent(*document.reader, event) + "\n";
        }
    } catch (const XMLStreamException &exception) {
        result += "error: " + narrow(exception.message()) + "\n";
    }
    return result;
}

// name doubles as the gtest test name, so it must be a valid identifier; events is the expected
// trace transcript.
struct EventCase {
    const char *name;
    std::string_view document;
    const char *events;
};

// Judging by what describeEvent prints, 1 is a start element, 2 an end element, 4 characters and 8
// the end of the document. In text, entity references stay as written, while attribute values
// expand the named ones; an unknown or incomplete reference keeps everything but its ampersand, so
// "a&b" becomes "ab". A declaration ends at its first '>' even inside quotes, so in
// QuotedGreaterThanEndsDeclaration the leftover characters become text before the root.
const EventCase eventCases[] = {
    {"EmptyElementWithAttribute", R"(<MetaStore modelId="1"/>)",
     "1 MetaStore modelId=1\n2 MetaStore\n8\n"},
    {"TextAroundComment", " \n<a>x<!-- note -->y</a>", "1 a\n4 'x' a\n4 'y' a\n2 a\n8\n"},
    {"WhiteSpaceOnlyTextIsDropped", "<a> \t\r\n\v\f</a>", "1 a\n2 a\n8\n"},
    {"TextKeepsItsWhiteSpaceAndEntities", "<a> x &amp; y </a>", "1 a\n4 ' x &amp; y ' a\n2 a\n8\n"},
    {"DeclarationAndProcessingInstructionSkipped",
     R"(<?xml version="2.0" encoding="latin1"?><?tool?><a/>)", "1 a\n2 a\n8\n"},
    {"QuotedGreaterThanEndsDeclaration", R"(<?tool a="x>"?><a/>)", "4 '\"?>' \n1 a\n2 a\n8\n"},
    {"Nesting", R"(<a><b c="1"><c/></b><d/></a>)",
     "1 a\n1 b c=1\n1 c\n2 c\n2 b\n1 d\n2 d\n2 a\n8\n"},
    {"EndEventNamesItsStartTag", R"(<a k="v"></a>)", "1 a k=v\n2 a\n8\n"},
    {"Entities", R"(<a v="x&lt;y&amp;z&quot;&gt;"/>)", "1 a v=x<y&z\">\n2 a\n8\n"},
    {"UnknownAndIncompleteEntitiesLoseTheirAmpersand",
     R"(<a p="x&lt" q="&apos;" r="&#65;" s="a&b" t="&"/>)",
     "1 a p=xlt q=apos; r=#65; s=ab t=\n2 a\n8\n"},
    {"AttributeSyntax", "<a  x = \"1\"y=\"\"\n\tz=\"a b\"  >",
     "1 a x=1 y= z=a b\nerror: unexpected end of stream\n"},
    {"AttributeValueKeepsWhiteSpaceAndMarkup", "<a v=\" <b> \n '\"/>", "1 a v= <b> \n '\n2 a\n8\n"},
    {"SpaceBeforeElementName", "< a></a >", "1 a\n2 a\n8\n"},
    {"EndTagAttributesAreDropped", R"(<a></a x="1">)", "1 a\n2 a\n8\n"},
    {"TextBeforeRoot", "x<a/>", "4 'x' \n1 a\n2 a\n8\n"},
    {"ContentAfterRootIsNeverRead", "<a/><<<!bad", "1 a\n2 a\n8\n"},
    {"CommentEndsAfterTwoDashes", "<a><!-- - -> --- >--></a>", "1 a\n2 a\n8\n"},
    {"CommentBeforeRoot", "<!----><a/>", "1 a\n2 a\n8\n"},
    {"Utf8", "<a v=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC3\xA9</a>",
     "1 a v=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n4 '\xC3\xA9' a\n2 a\n8\n"},
    {"StrayContinuationByteAndThreeMoreReadAsOneSpace", "<a>\x80xyzw</a>",
     "1 a\n4 ' w' a\n2 a\n8\n"},
    {"ByteFFReadsAsOneSpace", "<a>\xFFxyz</a>", "1 a\n2 a\n8\n"},
    {"NamesTakeTheLowByteOfEachCharacter", "<\xC3\xA9/>", "1 \xE9\n2 \xE9\n8\n"},
};

// gtest finds this overload by argument lookup and prints a failing parameter by its name instead
// of dumping its fields.
void PrintTo(const EventCase &testCase, std::ostream *stream) {
    *stream << testCase.name;
}

class XMLStreamReaderEventTest : public ::testing::TestWithParam<EventCase> {};

// One delivery of the whole text.
TEST_P(XMLStreamReaderEventTest, ReportsEvents) {
    EXPECT_EQ(trace(GetParam().document), GetParam().events);
}

// Any way of cutting the input into deliveries must give the same events.
TEST_P(XMLStreamReaderEventTest, EventsDoNotDependOnDeliverySize) {
    // Deliveries of 1, 2, 3 and 7 bytes split multi-byte characters, entity references and comment
    // openers at different offsets; the streamed size names the failing pass.
    for (int32_t delivery : {1, 2, 3, 7}) {
        EXPECT_EQ(trace(GetParam().document, delivery), GetParam().events) << delivery;
    }
}

// The case name becomes the test's suffix, e.g.
// Documents/XMLStreamReaderEventTest.ReportsEvents/Nesting.
INSTANTIATE_TEST_SUITE_P(Documents, XMLStreamReaderEventTest, ::testing::ValuesIn(eventCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct StreamErrorCase {
    const char *name;
    std::string_view document;
    const char *message;
};

// Only the final error line is compared, not the events before it. Every truncation inside markup
// gives "unexpected end of stream", and a "<!" not followed by "--" gives "expected start of
// comment", so DOCTYPE and CDATA are refused. EndTagCaseDiffers shows end tags are matched
// case-sensitively.
const StreamErrorCase streamErrorCases[] = {
    {"EmptyInput", "", "unexpected end of stream"},
    {"OnlyWhiteSpace", " \n ", "unexpected end of stream"},
    {"EndInText", "<a>text", "unexpected end of stream"},
    {"EndAfterLessThan", "<a><", "unexpected end of stream"},
    {"EndInName", "<MetaSt", "unexpected end of stream"},
    {"EndInEndTagName", "<a></a", "unexpected end of stream"},
    {"EndInComment", "<a><!-- open", "unexpected end of stream"},
    {"EndInDeclaration", "<?xml version=\"1.0\"", "unexpected end of stream"},
    {"EndInAttributeName", "<a modelI", "unexpected end of stream"},
    {"EndAfterAttributeName", "<a x ", "unexpected end of stream"},
    {"EndAfterEquals", "<a x=", "unexpected end of stream"},
    {"EndInAttributeValue", "<a x=\"1", "unexpected end of stream"},
    {"EndAfterAttributeValue", "<a x=\"1\"", "unexpected end of stream"},
    {"EndAfterSlash", "<a/", "unexpected end of stream"},
    {"EndInMultiByteCharacter", "<a>\xC3", "unexpected end of stream"},
    {"UnclosedRoot", "<a><b/>", "unexpected end of stream"},
    {"Doctype", "<!DOCTYPE a><a/>", "expected start of comment"},
    {"Cdata", "<a><![CDATA[x]]></a>", "expected start of comment"},
    {"EndAfterExclamationMark", "<!", "expected start of comment"},
    {"EndAfterOneDash", "<!-", "expected start of comment"},
    {"AttributeWithoutEquals", "<a x \"1\"/>", "expected '='"},
    {"AttributeWithoutValue", "<a x y=\"1\"/>", "expected '='"},
    {"SingleQuotes", "<a x='1'/>", "expected value delimiter"},
    {"UnquotedValue", "<a x=1/>", "expected value delimiter"},
    {"SlashClosingEndTag", "<a></a/>", "unexpected closing tag"},
    {"SlashFollowedBySpace", "<a / >", "invalid closing tag"},
    {"SlashBetweenAttributes", "<a x=\"1\"/y=\"2\">", "invalid closing tag"},
    {"WrongEndTag", "<a><b></a></b>", "Closing token name does not match opening token"},
    {"EndTagBeforeStartTag", "</a>", "Closing token name does not match opening token"},
    {"EndTagCaseDiffers", "<a></A>", "Closing token name does not match opening token"},
    {"EmptyTag", "<>", "missing element name"},
    {"EmptyTagInsideElement", "<a><></a>", "missing element name"},
    {"EmptyEndTag", "<a></>", "missing element name"},
    {"TagOfWhiteSpace", "<a>< ></a>", "missing element name"},
    {"EndTagOfWhiteSpace", "<a></ >", "missing element name"},
    {"SlashClosingNamelessEndTag", "<a></ />", "unexpected closing tag"},
};

void PrintTo(const StreamErrorCase &testCase, std::ostream *stream) {
    *stream << testCase.name;
}

class XMLStreamReaderErrorTest : public ::testing::TestWithParam<StreamErrorCase> {};

TEST_P(XMLStreamReaderErrorTest, ThrowsItsMessage) {
    // events holds whatever was read before the failure, followed by the error line.
    const std::string events = trace(GetParam().document);
    const std::string expected = std::string("error: ") + GetParam().message + "\n";
    // Guards the substr below: if the transcript were shorter than the expected line, the start
    // offset would wrap to a huge value and substr would throw std::out_of_range.
    ASSERT_GE(events.size(), expected.size()) << events;
    EXPECT_EQ(events.substr(events.size() - expected.size()), expected) << events;
}

INSTANTIATE_TEST_SUITE_P(Documents, XMLStreamReaderErrorTest, ::testing::ValuesIn(streamErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Before the first next the reader sits on startDocument with no name and no attributes. On a
// self-closing element, nextTag goes straight to its end event, and that event still reports the
// start tag's one attribute. Once endDocument has been returned, next throws the same message
// every time, which the two attempts check.
TEST(XMLStreamReaderTest, StartsOnTheDocumentAndEndsForGood) {
    Document document(R"(<MetaStore modelId="1"/>)");
    XMLStreamReader &reader = *document.reader;
    EXPECT_EQ(reader.getEventType(), XMLEvent::startDocument);
    EXPECT_TRUE(reader.hasNext());
    EXPECT_TRUE(reader.getLocalName().empty());
    EXPECT_EQ(reader.getAttributeCount(), 0);

    EXPECT_EQ(reader.next(), XMLEvent::startElement);
    EXPECT_TRUE(reader.isStartElement());
    EXPECT_FALSE(reader.hasText());
    EXPECT_EQ(reader.nextTag(), XMLEvent::endElement);
    EXPECT_TRUE(reader.isEndElement());
    EXPECT_EQ(reader.getAttributeCount(), 1);
    EXPECT_EQ(reader.next(), XMLEvent::endDocument);
    EXPECT_FALSE(reader.hasNext());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            reader.next();
            FAIL() << "next after the end of the document";
        } catch (const XMLStreamException &exception) {
            EXPECT_EQ(exception.message(), MStringCRef("nextTag called without having a next tag"));
        }
    }
}

// A characters event leaves getEventType at startElement, with the enclosing element's name and
// attributes still readable, while hasText and the text describe the run; the next start tag
// clears the text again.
TEST(XMLStreamReaderTest, CharactersLeaveTheEnclosingElementOnTop) {
    Document document("<a k=\"v\">text<b/></a>");
    XMLStreamReader &reader = *document.reader;
    ASSERT_EQ(reader.next(), XMLEvent::startElement);
    ASSERT_EQ(reader.next(), XMLEvent::characters);
    EXPECT_EQ(reader.getEventType(), XMLEvent::startElement);
    EXPECT_TRUE(reader.isStartElement());
    EXPECT_EQ(reader.getLocalName(), MIdentifierCRef("a"));
    EXPECT_EQ(reader.getAttributeValue(MIdentifierCRef(), MIdentifierCRef("k")), MStringCRef("v"));
    EXPECT_TRUE(reader.hasText());
    EXPECT_EQ(reader.getTextLength(), 4);
    EXPECT_EQ(reader.getText(), MStringCRef("text"));
    ASSERT_EQ(reader.next(), XMLEvent::startElement);
    EXPECT_FALSE(reader.hasText());
    EXPECT_EQ(reader.getTextLength(), 0);
}

// Lookup by name ignores the namespace argument. It returns a null string for an absent attribute
// and an empty, non-null string for an empty value. For a repeated name, the first occurrence
// wins.
TEST(XMLStreamReaderTest, AttributeLookupByNameTellsAbsentFromEmpty) {
    Document document(R"(<a empty="" twice="1" twice="2"/>)");
    XMLStreamReader &reader = *document.reader;
    ASSERT_EQ(reader.next(), XMLEvent::startElement);
    const MIdentifierCRef anyNamespace("ignored");
    const MStringCRef empty = reader.getAttributeValue(anyNamespace, MIdentifierCRef("empty"));
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(reader.getAttributeValue(anyNamespace, MIdentifierCRef("absent")).isNull());
    EXPECT_EQ(reader.getAttributeValue(anyNamespace, MIdentifierCRef("twice")), MStringCRef("1"));
    // Indexes outside the attributes answer nothing instead of reading past them.
    EXPECT_TRUE(reader.getAttributeLocalName(3).empty());
    EXPECT_TRUE(reader.getAttributeValue(-1).isNull());
}

// The declaration's version and encoding are not read back: the reader reports 1.0 and UTF-8. The
// location is a non-owning pointer to an object that answers zero and empty for everything.
TEST(XMLStreamReaderTest, TracksNoPositionAndReadsNoDeclaration) {
    Document document(R"(<?xml version="1.1" encoding="ISO-8859-1"?><a/>)");
    XMLStreamReader &reader = *document.reader;
    ASSERT_EQ(reader.next(), XMLEvent::startElement);
    EXPECT_EQ(reader.getVersion(), MStringCRef("1.0"));
    EXPECT_EQ(reader.getEncoding(), MStringCRef("UTF-8"));
    EXPECT_FALSE(reader.isWhiteSpace());
    const MSimpleSharedPointer<Location> location = reader.getLocation();
    EXPECT_FALSE(location.isOwning());
    EXPECT_EQ(location->getLineNumber(), 0);
    EXPECT_EQ(location->getColumnNumber(), 0);
    EXPECT_EQ(location->getCharacterOffset(), 0);
    EXPECT_TRUE(location->getPublicId().empty());
    EXPECT_EQ(reader.getLineNumber() + reader.getColumnNumber() + reader.getCharacterOffset(), 0);
    EXPECT_TRUE(reader.getSystemId().empty());
}

// Wraps innermost in depth elements named e, e.g. nested(2, "x") gives "<e><e>x</e></e>".
std::string nested(uint32_t depth, std::string_view innermost = "") {
    std::string text;
    for (uint32_t i = 0; i < depth; ++i) {
        text += "<e>";
    }
    text += innermost;
    for (uint32_t i = 0; i < depth; ++i) {
        text += "</e>";
    }
    return text;
}

// maximumDepth levels read to the end, while one more level fails. A self-closing element inside
// maximumDepth open elements also fails, so it counts as opening a level of its own.
TEST(XMLStreamReaderTest, NestingIsLimited) {
    const std::string deepest = trace(nested(XMLStreamReaderImpl::maximumDepth));
    EXPECT_EQ(deepest.substr(deepest.size() - 2), "8\n");
    const std::string tooDeep = trace(nested(XMLStreamReaderImpl::maximumDepth + 1));
    EXPECT_EQ(tooDeep.substr(tooDeep.find("error")), "error: element nesting too deep\n");
    // An empty element at the limit counts as one more level too.
    const std::string emptyTooDeep = trace(nested(XMLStreamReaderImpl::maximumDepth, "<x/>"));
    EXPECT_NE(emptyTooDeep.find("error: element nesting too deep"), std::string::npos);
}

// A source of any length that holds only its prefix, its repeated unit (as a run of whole
// copies, handed out a run at a time) and its suffix in memory, for inputs beyond the reader's
// limits.
class RepeatingProvider : public MBufferedInputStreamProvider {
public:
    // unit must not be empty, since its size divides 64 KiB. _run holds as many whole units as fit
    // in 64 KiB, but at least one: a 1-byte unit gives 65536 copies, while the roughly 1 MiB unit
    // of ClosedElementsReleaseTheirText gives a single copy.
    RepeatingProvider(std::string prefix, const std::string &unit, size_t count, std::string suffix)
        : _prefix(std::move(prefix)), _unitSize(unit.size()), _count(count),
          _suffix(std::move(suffix)) {
        for (size_t copies = 0; copies < std::max<size_t>(1, (64 << 10) / unit.size()); ++copies) {
            _run += unit;
        }
    }

    // Keeps copying across section boundaries until the buffer is full or all three sections are
    // done, and returns 0 once the suffix is spent. The loop stops as soon as delivered reaches
    // maximumLength, so the space left never goes negative.
    int32_t read(uint8_t *buffer, int32_t maximumLength) override {
        int32_t delivered = 0;
        while (delivered < maximumLength && _section < 3) {
            const std::string_view part = current();
            const size_t count =
                std::min(part.size() - _offset, static_cast<size_t>(maximumLength - delivered));
            if (count > 0) {
                std::memcpy(buffer + delivered, part.data() + _offset, count);
            }
            delivered += static_cast<int32_t>(count);
            _offset += count;
            // An empty part also lands here, since its offset 0 equals its size 0, so an empty
            // prefix or suffix is passed over without copying.
            if (_offset == part.size()) {
                _offset = 0;
                advance(part.size());
            }
        }
        return delivered;
    }
    bool hasError() override { return false; }

private:
    // The part being handed out: the prefix, then as many copies of the unit as are left (up
    // to a run), then the suffix.
    std::string_view current() const {
        switch (_section) {
        case 0:
            return _prefix;
        case 1:
            // Views a whole run, or only the units still owed when fewer remain. For example,
            // 70000 one-byte units are handed out as 65536 and then 4464. Both lengths are
            // multiples of _unitSize, so advance always receives whole units.
            return std::string_view(_run).substr(0, std::min(_run.size(), _count * _unitSize));
        case 2:
            return _suffix;
        default:
            return {};
        }
    }
    void advance(size_t handedOut) {
        // Only section 1 repeats: it subtracts the units just handed out and stays put while any
        // remain.
        if (_section == 1 && (_count -= handedOut / _unitSize) > 0) {
            return;
        }
        ++_section;
        // A count of zero skips the repeated section entirely, going straight from the prefix to
        // the suffix.
        if (_section == 1 && _count == 0) {
            ++_section;
        }
    }

    std::string _prefix, _run;
    size_t _unitSize;
    size_t _count;
    std::string _suffix;
    // 0 is the prefix, 1 the repeated units, 2 the suffix, and 3 means everything has been
    // delivered.
    int _section = 0;
    // Position inside the part that current() returns; reset to 0 whenever a part is finished.
    size_t _offset = 0;
};

std::string readAll(MBufferedInputStreamProvider *provider) {
    MBufferedInputStream stream(provider, 1024);
    // Built directly rather than through the factory, so the limit constants of
    // XMLStreamReaderImpl are the ones in force.
    XMLStreamReaderImpl reader(&stream);
    try {
        while (reader.hasNext()) {
            reader.next();
        }
        return "complete";
    } catch (const XMLStreamException &exception) {
        return narrow(exception.message());
    }
}

struct LimitCase {
    const char *name;
    std::string prefix, unit;
    size_t count;
    std::string suffix, outcome;
};

// Short aliases for the reader's public limits, so each case sits exactly at a limit or one unit
// past it.
const size_t longestName = XMLStreamReaderImpl::maximumNameLength;
const size_t longestText = XMLStreamReaderImpl::maximumTextLength;
const size_t mostAttributes = XMLStreamReaderImpl::maximumAttributeCount;

// Each "too long" or "too many" case is one unit past its limit, and each "complete" case sits
// exactly at it. TooMuchAttributeTextHeld opens one element holding mostAttributes values of 8200
// characters each. ClosedElementsReleaseTheirText repeats 40 self-closing elements with values of
// 1 << 20 characters, closing each one before the next opens.
const LimitCase limitCases[] = {
    {"LongestElementName", "<", "n", longestName, "/>", "complete"},
    {"ElementNameTooLong", "<", "n", longestName + 1, "/>", "element name too long"},
    {"LongestAttributeName", "<a ", "n", longestName, "=\"\"/>", "complete"},
    {"AttributeNameTooLong", "<a ", "n", longestName + 1, "=\"\"/>", "attribute name too long"},
    {"AttributeValueTooLong", "<a v=\"", "v", longestText + 1, "\"/>", "attribute value too long"},
    {"CharacterDataTooLong", "<a>", "t", longestText + 1, "</a>", "character data too long"},
    {"MostAttributes", "<a", " a=\"\"", mostAttributes, "/>", "complete"},
    {"TooManyAttributes", "<a", " a=\"\"", mostAttributes + 1, "/>", "too many attributes"},
    // Values within their own limit can still add up to too much text held at once.
    {"TooMuchAttributeTextHeld", "<a", " a=\"" + std::string(8200, 'v') + "\"", mostAttributes,
     "/>", "too much attribute text in open elements"},
    // Closed elements give their share back.
    {"ClosedElementsReleaseTheirText", "<r>", "<e v=\"" + std::string(1 << 20, 'v') + "\"/>", 40,
     "</r>", "complete"},
};

void PrintTo(const LimitCase &testCase, std::ostream *stream) {
    *stream << testCase.name;
}

class XMLStreamReaderLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(XMLStreamReaderLimitTest, StopsHugeInputs) {
    const LimitCase &limit = GetParam();
    // The outcome is either "complete" or the exact message of the exception that stopped the
    // read.
    EXPECT_EQ(readAll(new RepeatingProvider(limit.prefix, limit.unit, limit.count, limit.suffix)),
              limit.outcome);
}

INSTANTIATE_TEST_SUITE_P(Inputs, XMLStreamReaderLimitTest, ::testing::ValuesIn(limitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Plain runs are scanned many bytes at a time: every kind of run must still end exactly at its
// first ending byte, wherever that falls in a block of the scan.
TEST(XMLStreamReaderTest, RunsEndAtTheirFirstEndingByteAtAnyLength) {
    // Each plain run of 0 to 40 bytes shifts every later terminator by one more byte. The
    // terminators are a space, '=', '&', a multi-byte character, the closing quote, a tab, a CR,
    // '>', '<' and '/'. Across the loop, each one therefore lands at every offset of any scan
    // block up to 41 bytes wide.
    for (size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'a');
        const std::string text = "<R" + plain + " n" + plain + "=\"" + plain + "&amp;" + plain +
                                 "\xC3\xA9" + plain + "\"\tm" + plain + "\r=\"v\">" + plain +
                                 "x<E" + plain + "/></R" + plain + ">";
        // The 7-byte deliveries also split every run across provider reads.
        for (int32_t delivery : {1 << 30, 7}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", delivery " +
                         std::to_string(delivery));
            Document document(text, delivery);
            XMLStreamReader &reader = *document.reader;
            ASSERT_EQ(reader.next(), XMLEvent::startElement);
            EXPECT_EQ(reader.getLocalName(), MIdentifierCRef("R" + plain));
            ASSERT_EQ(reader.getAttributeCount(), 2);
            EXPECT_EQ(reader.getAttributeLocalName(0), MIdentifierCRef("n" + plain));
            const std::wstring widePlain(length, L'a');
            // The value expands &amp; and turns the multi-byte sequence into one wide character,
            // so the expectation is built from wide strings.
            EXPECT_EQ(reader.getAttributeValue(0),
                      MStringCRef(widePlain + L"&" + widePlain + L"\u00E9" + widePlain));
            // This attribute is separated from the previous one by a tab, and its name is ended by
            // a CR right before '='.
            EXPECT_EQ(reader.getAttributeLocalName(1), MIdentifierCRef("m" + plain));
            EXPECT_EQ(reader.getAttributeValue(1), MStringCRef(L"v"));
            ASSERT_EQ(reader.next(), XMLEvent::characters);
            EXPECT_EQ(reader.getText(), MStringCRef(widePlain + L"x"));
            ASSERT_EQ(reader.next(), XMLEvent::startElement);
            EXPECT_EQ(reader.getLocalName(), MIdentifierCRef("E" + plain));
            EXPECT_EQ(reader.next(), XMLEvent::endElement);
            EXPECT_EQ(reader.next(), XMLEvent::endElement);
            EXPECT_EQ(reader.next(), XMLEvent::endDocument);
        }
    }
}

TEST(XMLStreamReaderTest, ManyElementsAcrossBlocks) {
    // Each GLComponent carries a numeric _id, a name with multi-byte characters and a value with
    // entities, so all three attribute paths run repeatedly across block edges.
    std::string text = "<?xml version=\"1.0\"?>\n<MetaStore modelId=\"b6d2815c54e35037\">\n";
    for (int i = 0; i < 500; ++i) {
        text += "  <GLComponent _id=\"" + std::to_string(i) +
                "\" name=\"n\xC3\xA9\xE2\x82\xAC\" text=\"&lt;" + std::to_string(i) + "&gt;\"/>\n";
    }
    text += "</MetaStore>\n";
    // Confirms the text spans more than ten of the stream's 1024-byte blocks.
    ASSERT_GT(text.size(), 10u * 1024u);
    // 1000-byte deliveries never line up with the 1024-byte blocks, and 3-byte deliveries split
    // nearly every token.
    for (int32_t delivery : {1 << 30, 1000, 3}) {
        Document document(text, delivery);
        XMLStreamReader &reader = *document.reader;
        ASSERT_EQ(reader.next(), XMLEvent::startElement);
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(reader.next(), XMLEvent::startElement);
            EXPECT_EQ(reader.getAttributeValue(0), MStringCRef(std::to_string(i).c_str()));
            EXPECT_EQ(reader.getAttributeValue(1), MStringCRef(L"n\u00E9\u20AC"));
            EXPECT_EQ(reader.getAttributeValue(2),
                      MStringCRef(("<" + std::to_string(i) + ">").c_str()));
            ASSERT_EQ(reader.next(), XMLEvent::endElement);
        }
        EXPECT_EQ(reader.next(), XMLEvent::endElement);
        EXPECT_EQ(reader.next(), XMLEvent::endDocument);
    }
}

} // namespace
