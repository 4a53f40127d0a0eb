// Feeds arbitrary bytes to the XML pull parser and asks every question the reader answers at
// each event: any input must end in events or XMLStreamException, never a crash or a hang.
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/xml/XMLInputFactory.h"
#include "vorlund/xml/XMLStreamException.h"

#include <cstddef>
#include <cstdint>

using namespace vorlund;

// Kept where the compiler must assume it is read, so that no answer can be optimised away.
size_t lastChecksum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The length picks how much the source delivers per read, so block refills fall
    // everywhere while every byte stays part of the document.
    const auto largestDelivery = static_cast<int32_t>(1 + size % 67);
    MBufferedInputStream stream(
        new MBufferedInputStreamProviderBytes(
            MBytesCRef(reinterpret_cast<const char *>(data), size), largestDelivery),
        1024);
    const auto reader = XMLInputFactory().createXMLStreamReader(&stream);
    const MIdentifierCRef noNamespace;
    const MIdentifierCRef identifierName("_id");
    size_t checksum = 0;
    try {
        while (reader->hasNext()) {
            const int32_t event = reader->next();
            checksum += static_cast<size_t>(event) + reader->getLocalName().length();
            if (event == XMLEvent::characters) {
                checksum +=
                    reader->getText().length() + static_cast<size_t>(reader->getTextLength());
            }
            for (int32_t i = 0; i < reader->getAttributeCount(); ++i) {
                checksum += reader->getAttributeLocalName(i).length();
                checksum += reader->getAttributeValue(i).toUtf8().size();
            }
            checksum += reader->getAttributeValue(noNamespace, identifierName).length();
        }
        reader->next(); // after the end: must throw
        __builtin_trap();
    } catch (const XMLStreamException &exception) {
        checksum += exception.message().length();
    }
    lastChecksum = checksum;
    return 0;
}
