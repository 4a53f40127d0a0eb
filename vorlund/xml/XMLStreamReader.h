// The XML pull reader interface: advance one event at a time with next and ask about the
// current state. Event numbers follow the streaming XML (StAX) numbering.
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/xml/Location.h"

#include <cstdint>

namespace vorlund {

namespace XMLEvent {
inline constexpr int32_t startElement = 1;
inline constexpr int32_t endElement = 2;
inline constexpr int32_t characters = 4;
inline constexpr int32_t whiteSpace = 6; // declared for the numbering; never produced
inline constexpr int32_t startDocument = 7;
inline constexpr int32_t endDocument = 8;
} // namespace XMLEvent

class XMLStreamReader {
public:
    virtual ~XMLStreamReader() = default;

    virtual int32_t getCharacterOffset() const = 0;
    virtual int32_t getColumnNumber() const = 0;
    virtual int32_t getLineNumber() const = 0;
    virtual MStringCRef getPublicId() const = 0;
    virtual MStringCRef getSystemId() const = 0;

    virtual bool hasNext() const = 0;
    // Advances by one event and returns its number; throws XMLStreamException on bad syntax.
    virtual int32_t nextTag() = 0;
    virtual int32_t getAttributeCount() const = 0;
    virtual MIdentifierCRef getAttributeLocalName(int32_t index) const = 0;
    virtual MStringCRef getAttributeValue(int32_t index) const = 0;
    virtual int32_t next() = 0;
    virtual MIdentifierCRef getLocalName() const = 0;
    virtual bool isStartElement() const = 0;
    virtual bool isEndElement() const = 0;
    virtual bool isWhiteSpace() const = 0;
    virtual MSimpleSharedPointer<Location> getLocation() = 0;
    virtual int32_t getEventType() const = 0;

    virtual int32_t getTextLength() const = 0;
    virtual bool hasText() const = 0;
    virtual MStringCRef getText() const = 0;
    virtual MStringCRef getVersion() const = 0;
    virtual MStringCRef getEncoding() const = 0;

    // The value of the named attribute of the current element, or the null text (not the
    // empty one) when there is none. The namespace is ignored.
    virtual MStringCRef getAttributeValue(const MIdentifierCRef &namespaceURI,
                                          const MIdentifierCRef &localName) const = 0;
};

} // namespace vorlund
