// Reads arbitrary bytes as the text of a user-defaults file, the way a start reads
// UserDefaults.plist: the nesting check, libplist's parser and the dictionary check. Any input
// must end as a dictionary or as damaged, never a crash or a hang; a dictionary must survive
// being written and read again, since every save writes it and the next start reads it.
#include "platform/foundation/PropertyListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using platform::PropertyListReading;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const PropertyListReading reading = platform::parsePropertyListDictionary(text);
    if (reading.outcome != PropertyListReading::Outcome::read) {
        if (reading.outcome != PropertyListReading::Outcome::damaged || reading.root) {
            std::abort();
        }
        return 0;
    }
    const std::string written = platform::propertyListXml(reading.root.get());
    if (platform::parsePropertyListDictionary(written).outcome !=
        PropertyListReading::Outcome::read) {
        std::abort();
    }
    return 0;
}
