// The XML pull parser: the tokenizer over the byte stream and the stack of open elements.
#include "vorlund/xml/XMLStreamReaderImpl.h"

#include "vorlund/xml/XMLStreamException.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlund {

namespace {

const std::wstring versionText = L"1.0";
const std::wstring encodingText = L"UTF-8";

[[noreturn]] void fail(const char *message) {
    throw XMLStreamException(MStringCRef(message));
}

constexpr bool isSpaceCharacter(int32_t character) {
    return character == ' ' || (character >= '\t' && character <= '\r');
}

// What ends a run of plain bytes in each part of a tag or text. Bytes from 0x80 up end every
// run: they start or continue UTF-8 sequences, which are read one character at a time.
enum ByteClass : uint8_t {
    endsValue = 1,         // '"' and '&' (a value with an entity is decoded afterwards)
    endsText = 2,          // '<'
    endsElementName = 4,   // '/', '>' and white space
    endsAttributeName = 8, // '=' and white space
    isSpace = 16,
};

constexpr std::array<uint8_t, 256> byteClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        uint8_t byteClass = 0;
        if (byte >= 0x80) {
            byteClass = endsValue | endsText | endsElementName | endsAttributeName;
        }
        if (isSpaceCharacter(byte)) {
            byteClass |= endsElementName | endsAttributeName | isSpace;
        }
        classes[static_cast<size_t>(byte)] = byteClass;
    }
    classes['"'] |= endsValue;
    classes['&'] |= endsValue;
    classes['<'] |= endsText;
    classes['/'] |= endsElementName;
    classes['>'] |= endsElementName;
    classes['='] |= endsAttributeName;
    return classes;
}();

// The length of the run of bytes without a byte of the given class (one class) at the front of
// the bytes, found 16 bytes at a time; only a last block shorter than 16 bytes is left for the
// caller to look at byte by byte.
template <uint8_t endingClass> size_t plainPrefixLength(std::span<const uint8_t> bytes) {
    static_assert(std::has_single_bit(endingClass));
#if defined(__SSE2__)
    // The bytes besides white space and bytes from 0x80 up that end a run of each kind.
    constexpr char first = endingClass == endsValue         ? '"'
                           : endingClass == endsText        ? '<'
                           : endingClass == endsElementName ? '/'
                                                            : '=';
    constexpr char second = endingClass == endsValue         ? '&'
                            : endingClass == endsElementName ? '>'
                                                             : first;
    constexpr bool spaces = endingClass == endsElementName || endingClass == endsAttributeName;
    size_t length = 0;
    while (bytes.size() - length >= 16) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes.data() + length));
        __m128i ends = _mm_cmpeq_epi8(block, _mm_set1_epi8(first));
        if constexpr (second != first) {
            ends = _mm_or_si128(ends, _mm_cmpeq_epi8(block, _mm_set1_epi8(second)));
        }
        if constexpr (spaces) {
            // Tab to carriage return: block - tab, taken unsigned, is at most their distance.
            const __m128i offset = _mm_sub_epi8(block, _mm_set1_epi8('\t'));
            ends = _mm_or_si128(ends, _mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
            ends = _mm_or_si128(
                ends, _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8('\r' - '\t')), offset));
        }
        // Bytes from 0x80 up show in the block's own top bits.
        const unsigned found =
            static_cast<unsigned>(_mm_movemask_epi8(ends) | _mm_movemask_epi8(block));
        if (found != 0) {
            return length + static_cast<size_t>(std::countr_zero(found));
        }
        length += 16;
    }
    return length;
#else
    (void)bytes;
    return 0;
#endif
}

// Each byte of a plain run is one character.
void appendCharacters(std::wstring &text, std::span<const uint8_t> run) {
    const size_t length = text.size();
    text.resize(length + run.size());
    std::copy(run.begin(), run.end(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void appendName(std::string &name, uint32_t &hash, std::span<const uint8_t> run) {
    for (const uint8_t byte : run) {
        hash = XMLNameTable::hashStep(hash, byte);
    }
    name.append(reinterpret_cast<const char *>(run.data()), run.size());
}

} // namespace

XMLStreamReaderImpl::XMLStreamReaderImpl(MBufferedInputStream *stream)
    : _encoding(MStringCRef::nonOwning(encodingText)), _stream(stream) {
    _tokens.append(MSimpleSharedPointer<XMLToken>(new XMLToken{XMLEvent::startDocument, {}, {}}));
}

XMLStreamReaderImpl::~XMLStreamReaderImpl() = default;

MIdentifierCRef XMLStreamReaderImpl::getAttributeLocalName(int32_t index) const {
    const auto &attributes = top().attributes;
    if (index < 0 || static_cast<uint32_t>(index) >= attributes.size()) {
        return MIdentifierCRef();
    }
    return attributes[static_cast<uint32_t>(index)].name;
}

MStringCRef XMLStreamReaderImpl::getAttributeValue(int32_t index) const {
    const auto &attributes = top().attributes;
    if (index < 0 || static_cast<uint32_t>(index) >= attributes.size()) {
        return MStringCRef::null();
    }
    return attributes[static_cast<uint32_t>(index)].value;
}

MStringCRef XMLStreamReaderImpl::getAttributeValue(const MIdentifierCRef & /*namespaceURI*/,
                                                   const MIdentifierCRef &localName) const {
    for (const auto &attribute : top().attributes) {
        if (attribute.name == localName) {
            return attribute.value;
        }
    }
    return MStringCRef::null();
}

MStringCRef XMLStreamReaderImpl::getVersion() const {
    // The declaration is skipped, never read.
    return MStringCRef::nonOwning(versionText);
}

int32_t XMLStreamReaderImpl::nextTag() {
    if (!hasNext()) {
        fail("nextTag called without having a next tag");
    }
    if (top().event == XMLEvent::endElement) {
        popToken();
        if (_tokens.size() == 1 && top().event == XMLEvent::startDocument) {
            // Whatever follows the root element is never read.
            top().event = XMLEvent::endDocument;
            return XMLEvent::endDocument;
        }
    }
    if (!_pendingEnd) {
        nextToken();
        if (!_textBuffer.empty()) {
            return XMLEvent::characters;
        }
        return processTagToken();
    }
    if (top().event != XMLEvent::startElement) {
        fail("internal error");
    }
    top().event = XMLEvent::endElement;
    _pendingEnd = false;
    return XMLEvent::endElement;
}

int32_t XMLStreamReaderImpl::processTagToken() {
    if (_nameBuffer.empty()) {
        // "<>", "</>" or "< >": a tag must name its element.
        fail("missing element name");
    }
    if (_tagKind == TagKind::endTag) {
        if (top().name.view() != _nameBuffer) {
            fail("Closing token name does not match opening token");
        }
        top().event = XMLEvent::endElement; // popped by the next call
        return XMLEvent::endElement;
    }
    if (_tokens.size() - 1 >= maximumDepth) {
        fail("element nesting too deep");
    }
    if (_tagKind == TagKind::emptyElementTag) {
        _pendingEnd = true;
    }
    pushToken();
    return XMLEvent::startElement;
}

void XMLStreamReaderImpl::pushToken() {
    MSimpleSharedPointer<XMLToken> token;
    if (_spareTokens.empty()) {
        token = MSimpleSharedPointer<XMLToken>(new XMLToken{});
    } else {
        token = std::move(_spareTokens[_spareTokens.size() - 1]);
        _spareTokens.erase(_spareTokens.size() - 1);
    }
    token->event = XMLEvent::startElement;
    token->name = _names.identifier(_nameBuffer, _nameHash);
    // The token takes over the attribute records; the working list gets the spare's empty one.
    token->attributes.swap(_attributes);
    _tokens.append(std::move(token));
}

void XMLStreamReaderImpl::releaseAttributes(MSimpleVector<XMLAttribute> &attributes) {
    for (XMLAttribute &attribute : attributes) {
        _heldAttributeText -= attribute.name.length() + attribute.value.length();
        if (_spareValues.size() < maximumSpareValues && attribute.value.payloadToRefill() &&
            attribute.value.text().capacity() <= maximumSpareValueCapacity) {
            _spareValues.append(std::move(attribute.value));
        }
    }
    attributes.clear();
}

MStringCRef XMLStreamReaderImpl::takeSpareValue() {
    if (_spareValues.empty()) {
        return MStringCRef(std::wstring());
    }
    MStringCRef value = std::move(_spareValues[_spareValues.size() - 1]);
    _spareValues.erase(_spareValues.size() - 1);
    return value;
}

void XMLStreamReaderImpl::popToken() {
    MSimpleSharedPointer<XMLToken> token = std::move(_tokens[_tokens.size() - 1]);
    _tokens.erase(_tokens.size() - 1);
    releaseAttributes(token->attributes);
    _spareTokens.append(std::move(token));
}

inline int32_t XMLStreamReaderImpl::readCharacter() {
    if (_stream->isAtEnd()) {
        return endOfData;
    }
    const int32_t leadByte = _stream->readByte();
    if (leadByte >= 0) {
        return leadByte;
    }
    if (_stream->isAtEnd()) {
        return endOfData;
    }
    return readUtf8Continuation(leadByte);
}

// Continuation bytes are taken as they come, whatever their top bits; a byte that cannot lead a
// sequence and the three bytes after it read as one space. Invalid input is not an error.
int32_t XMLStreamReaderImpl::readUtf8Continuation(int32_t leadByte) {
    const int32_t second = _stream->readByte();
    if ((leadByte & 0xE0) == 0xC0) {
        return ((leadByte & 0x1F) << 6) | (second & 0x3F);
    }
    const int32_t third = _stream->readByte();
    if ((leadByte & 0xF0) == 0xE0) {
        return ((leadByte & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
    }
    const int32_t fourth = _stream->readByte();
    if ((leadByte & 0xF8) == 0xF0) {
        return ((leadByte & 0x07) << 18) | ((second & 0x3F) << 12) | ((third & 0x3F) << 6) |
               (fourth & 0x3F);
    }
    return ' ';
}

// Hands out at once the plain bytes at the front of the stream's block up to the first byte of
// one of the given classes: the same characters one at a time would give, without the per
// character work.
template <uint8_t endingClass> inline std::span<const uint8_t> XMLStreamReaderImpl::takeRun() {
    const std::span<const uint8_t> bytes = _stream->bufferedBytes();
    size_t length = plainPrefixLength<endingClass>(bytes);
    while (length < bytes.size() && (byteClasses[bytes[length]] & endingClass) == 0) {
        ++length;
    }
    _stream->skipBufferedBytes(length);
    return bytes.first(length);
}

inline int32_t XMLStreamReaderImpl::readCharacterBeforeEnd() {
    const int32_t character = readCharacter();
    if (character == endOfData) {
        fail("unexpected end of stream");
    }
    return character;
}

inline int32_t XMLStreamReaderImpl::skipWhiteSpace(int32_t character) {
    while (isSpaceCharacter(character)) {
        character = readCharacterBeforeEnd();
    }
    return character;
}

void XMLStreamReaderImpl::nextToken() {
    for (;;) {
        _nameBuffer.clear();
        _nameHash = XMLNameTable::emptyHash;
        _tagKind = TagKind::none;
        releaseAttributes(_attributes);

        if (!_textBuffer.empty()) {
            // Reported by the previous call, which already consumed the "<" after it.
            _textBuffer.clear();
        } else if (readCharacterData()) {
            return;
        }

        int32_t character = readCharacterBeforeEnd();
        if (character == '!') {
            skipComment();
            continue;
        }
        if (character == '?') {
            skipDeclaration();
            continue;
        }
        if (character == '/') {
            _tagKind = TagKind::endTag;
            character = readCharacterBeforeEnd();
        } else {
            _tagKind = TagKind::startTag;
        }

        character = skipWhiteSpace(character);
        while (character != '/' && character != '>' && !isSpaceCharacter(character)) {
            const std::span<const uint8_t> run = takeRun<endsElementName>();
            if (_nameBuffer.size() + 1 + run.size() > maximumNameLength) {
                fail("element name too long");
            }
            _nameBuffer.push_back(static_cast<char>(character));
            _nameHash = XMLNameTable::hashStep(_nameHash, static_cast<uint8_t>(character));
            appendName(_nameBuffer, _nameHash, run);
            character = readCharacterBeforeEnd();
        }

        for (;;) {
            character = skipWhiteSpace(character);
            if (character == '>') {
                return;
            }
            if (character == '/') {
                if (readCharacterBeforeEnd() != '>') {
                    fail("invalid closing tag");
                }
                if (_tagKind == TagKind::endTag) {
                    fail("unexpected closing tag");
                }
                _tagKind = TagKind::emptyElementTag;
                return;
            }
            character = readAttribute(character);
        }
    }
}

// Reads up to and including the next "<" and reports whether the text read is character data
// to hand out; text of white space only is dropped.
bool XMLStreamReaderImpl::readCharacterData() {
    bool onlyWhiteSpace = true;
    for (;;) {
        const std::span<const uint8_t> run = takeRun<endsText>();
        if (_textBuffer.size() + run.size() > maximumTextLength) {
            fail("character data too long");
        }
        for (const uint8_t byte : run) {
            onlyWhiteSpace = onlyWhiteSpace && (byteClasses[byte] & isSpace) != 0;
        }
        appendCharacters(_textBuffer, run);

        const int32_t character = readCharacterBeforeEnd();
        if (character == '<') {
            // Where the tag starts: a message about it names its line.
            _stream->mark();
            break;
        }
        if (_textBuffer.size() >= maximumTextLength) {
            fail("character data too long");
        }
        onlyWhiteSpace = onlyWhiteSpace && isSpaceCharacter(character);
        _textBuffer.push_back(static_cast<wchar_t>(character));
    }
    if (onlyWhiteSpace) {
        _textBuffer.clear();
        return false;
    }
    return true;
}

// After "<!": only comments are read. A ">" ends the comment after two or more "-".
void XMLStreamReaderImpl::skipComment() {
    for (int opening = 0; opening < 2; ++opening) {
        if (readCharacter() != '-') {
            fail("expected start of comment"); // also at the end of data
        }
    }
    int dashes = 0;
    for (;;) {
        const int32_t character = readCharacterBeforeEnd();
        if (character == '-') {
            ++dashes;
        } else if (character == '>' && dashes >= 2) {
            return;
        } else {
            dashes = 0;
        }
    }
}

// After "<?": everything up to and including the first ">", quoted or not.
void XMLStreamReaderImpl::skipDeclaration() {
    while (readCharacterBeforeEnd() != '>') {
    }
}

// Reads one attribute starting with its first character and returns the character after its
// closing quote. The first character always belongs to the name.
int32_t XMLStreamReaderImpl::readAttribute(int32_t character) {
    _attributeName.clear();
    _attributeNameHash = XMLNameTable::emptyHash;
    do {
        const std::span<const uint8_t> run = takeRun<endsAttributeName>();
        if (_attributeName.size() + 1 + run.size() > maximumNameLength) {
            fail("attribute name too long");
        }
        _attributeName.push_back(static_cast<char>(character));
        _attributeNameHash =
            XMLNameTable::hashStep(_attributeNameHash, static_cast<uint8_t>(character));
        appendName(_attributeName, _attributeNameHash, run);
        character = readCharacterBeforeEnd();
    } while (character != '=' && !isSpaceCharacter(character));

    if (skipWhiteSpace(character) != '=') {
        fail("expected '='");
    }
    if (skipWhiteSpace(readCharacterBeforeEnd()) != '"') {
        fail("expected value delimiter");
    }

    // The characters are widened straight into the value's own text.
    MStringCRef value = takeSpareValue();
    std::wstring &text = *value.payloadToRefill();
    text.clear();
    bool hasEntity = false;
    for (;;) {
        const std::span<const uint8_t> run = takeRun<endsValue>();
        if (text.size() + run.size() > maximumTextLength) {
            fail("attribute value too long");
        }
        appendCharacters(text, run);

        character = readCharacterBeforeEnd();
        if (character == '"') {
            break;
        }
        if (text.size() >= maximumTextLength) {
            fail("attribute value too long");
        }
        hasEntity = hasEntity || character == '&';
        text.push_back(static_cast<wchar_t>(character));
    }
    if (hasEntity) {
        text = decodeEntities(text);
    }

    if (_attributes.size() >= maximumAttributeCount) {
        fail("too many attributes");
    }
    // Each value is limited, but so many of them could be held by the open elements.
    const size_t attributeText = _attributeName.size() + text.size();
    if (_heldAttributeText + attributeText > maximumHeldAttributeText) {
        fail("too much attribute text in open elements");
    }
    _attributes.append(
        XMLAttribute{_names.identifier(_attributeName, _attributeNameHash), std::move(value)});
    _heldAttributeText += _attributes[_attributes.size() - 1].name.length() +
                          _attributes[_attributes.size() - 1].value.length();
    return readCharacterBeforeEnd();
}

// The four entities of the format; any other "&" is dropped and what follows it is kept.
std::wstring XMLStreamReaderImpl::decodeEntities(std::wstring_view value) {
    static constexpr struct {
        std::wstring_view text;
        wchar_t character;
    } entities[] = {{L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&amp;", L'&'}, {L"&quot;", L'"'}};

    std::wstring decoded;
    decoded.reserve(value.size());
    size_t index = 0;
    while (index < value.size()) {
        if (value[index] != L'&') {
            decoded.push_back(value[index]);
            ++index;
            continue;
        }
        const std::wstring_view rest = value.substr(index);
        size_t consumed = 1;
        for (const auto &entity : entities) {
            if (rest.starts_with(entity.text)) {
                decoded.push_back(entity.character);
                consumed = entity.text.size();
                break;
            }
        }
        index += consumed;
    }
    return decoded;
}

} // namespace vorlund
