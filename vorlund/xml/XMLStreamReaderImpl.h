// The XML pull parser: reads just what MetaStore documents use (UTF-8 text, elements with
// double-quoted attributes, the entities lt, gt, amp and quot in attribute values, comments)
// and skips declarations and processing instructions. No namespaces, DTDs, CDATA sections or
// positions of its own (its Location answers zeros); it marks the stream at each tag's "<", so
// that the stream tells the line of the tag last read. Syntax errors and inputs beyond the
// limits below throw XMLStreamException.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/xml/Location.h"
#include "vorlund/xml/XMLAttribute.h"
#include "vorlund/xml/XMLNameTable.h"
#include "vorlund/xml/XMLStreamReader.h"
#include "vorlund/xml/XMLToken.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorlund {

class XMLStreamReaderImpl : public XMLStreamReader, public Location {
public:
    // Limits that keep a hostile or broken document from exhausting memory or, through the
    // recursive document reader, the stack. Real documents stay far below them.
    static constexpr uint32_t maximumDepth = 256;           // open elements
    static constexpr size_t maximumNameLength = 4096;       // bytes of an element or attribute name
    static constexpr size_t maximumTextLength = 16u << 20;  // characters of text or of a value
    static constexpr uint32_t maximumAttributeCount = 4096; // attributes of one tag
    // Characters of attribute names and values held at once by the open elements and the tag
    // being read.
    static constexpr size_t maximumHeldAttributeText = 32u << 20;

    // The stream is borrowed and must outlive the reader.
    explicit XMLStreamReaderImpl(MBufferedInputStream *stream);
    ~XMLStreamReaderImpl() override;

    XMLStreamReaderImpl(const XMLStreamReaderImpl &) = delete;
    XMLStreamReaderImpl &operator=(const XMLStreamReaderImpl &) = delete;

    int32_t getCharacterOffset() const override { return 0; }
    int32_t getColumnNumber() const override { return _column; }
    int32_t getLineNumber() const override { return _line; }
    MStringCRef getPublicId() const override { return MStringCRef(); }
    MStringCRef getSystemId() const override { return MStringCRef(); }

    bool hasNext() const override { return top().event != XMLEvent::endDocument; }
    int32_t nextTag() override;
    int32_t getAttributeCount() const override {
        return static_cast<int32_t>(top().attributes.size());
    }
    MIdentifierCRef getAttributeLocalName(int32_t index) const override;
    MStringCRef getAttributeValue(int32_t index) const override;
    int32_t next() override { return nextTag(); }
    MIdentifierCRef getLocalName() const override { return top().name; }
    bool isStartElement() const override { return top().event == XMLEvent::startElement; }
    bool isEndElement() const override { return top().event == XMLEvent::endElement; }
    bool isWhiteSpace() const override { return top().event == XMLEvent::whiteSpace; }
    MSimpleSharedPointer<Location> getLocation() override {
        return MSimpleSharedPointer<Location>::nonOwning(this);
    }
    int32_t getEventType() const override { return top().event; }

    int32_t getTextLength() const override { return static_cast<int32_t>(_textBuffer.size()); }
    bool hasText() const override { return !_textBuffer.empty(); }
    MStringCRef getText() const override { return MStringCRef(_textBuffer); }
    MStringCRef getVersion() const override;
    MStringCRef getEncoding() const override { return _encoding; }

    MStringCRef getAttributeValue(const MIdentifierCRef &namespaceURI,
                                  const MIdentifierCRef &localName) const override;

private:
    enum class TagKind { none = 0, endTag = 1, startTag = 2, emptyElementTag = 3 };

    // What reading yields once the data has ended; characters are never negative.
    static constexpr int32_t endOfData = -1;

    XMLToken &top() const { return *_tokens[_tokens.size() - 1]; }

    int32_t readCharacter();
    int32_t readUtf8Continuation(int32_t leadByte);
    int32_t readCharacterBeforeEnd();
    template <uint8_t endingClass> std::span<const uint8_t> takeRun();
    int32_t skipWhiteSpace(int32_t character);
    void nextToken();
    bool readCharacterData();
    void skipComment();
    void skipDeclaration();
    int32_t readAttribute(int32_t character);
    static std::wstring decodeEntities(std::wstring_view value);
    int32_t processTagToken();
    void popToken();
    void releaseAttributes(MSimpleVector<XMLAttribute> &attributes);
    // A value whose text the next attribute can refill: a spare one or a new one.
    MStringCRef takeSpareValue();
    void pushToken();

    std::string _nameBuffer;
    std::wstring _textBuffer;
    MSimpleVector<XMLAttribute> _attributes;
    MStringCRef _encoding;
    MBufferedInputStream *_stream;
    TagKind _tagKind = TagKind::none;
    int32_t _line = 0;
    int32_t _column = 0;
    MSimpleVector<MSimpleSharedPointer<XMLToken>> _tokens;
    bool _pendingEnd = false;

    // Working buffer of the attribute name being read, kept to reuse its capacity.
    std::string _attributeName;
    // Values of released attributes that nobody else held: their texts are refilled by the next
    // attributes instead of allocating new ones.
    MSimpleVector<MStringCRef> _spareValues;
    static constexpr uint32_t maximumSpareValues = 256;
    static constexpr size_t maximumSpareValueCapacity = 1024;

    size_t _heldAttributeText = 0;
    uint32_t _nameHash = XMLNameTable::emptyHash;
    uint32_t _attributeNameHash = XMLNameTable::emptyHash;
    XMLNameTable _names;

    // Tokens of closed elements, kept with their attribute lists' capacity for the next start
    // tags, so a document in steady state allocates nothing for its elements.
    MSimpleVector<MSimpleSharedPointer<XMLToken>> _spareTokens;
};

} // namespace vorlund
