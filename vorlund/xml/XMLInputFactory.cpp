// The factory of the XML pull reader.
#include "vorlund/xml/XMLInputFactory.h"

#include "vorlund/xml/XMLStreamReaderImpl.h"

namespace vorlund {

MSimpleSharedPointer<XMLStreamReader>
XMLInputFactory::createXMLStreamReader(MBufferedInputStream *stream) {
    return MSimpleSharedPointer<XMLStreamReader>(new XMLStreamReaderImpl(stream));
}

} // namespace vorlund
