// Makes XML pull readers over byte streams.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/xml/XMLStreamReader.h"

namespace vorlund {

class XMLInputFactory {
public:
    virtual ~XMLInputFactory() = default;

    // A reader on the start of the document; it reads nothing before its first next. The stream
    // is borrowed and must outlive the reader.
    virtual MSimpleSharedPointer<XMLStreamReader>
    createXMLStreamReader(MBufferedInputStream *stream);
};

} // namespace vorlund
