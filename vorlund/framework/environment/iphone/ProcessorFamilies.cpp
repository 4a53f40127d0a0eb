// A linear search: fourteen entries, asked once in a while.
#include "vorlund/framework/environment/iphone/ProcessorFamilies.h"

#include <algorithm>

namespace vorlund {

std::string_view processorFamilyName(std::optional<std::uint32_t> code) {
    // No code means the system reports no family, answered as unknown without searching the table.
    if (!code) {
        return unknownProcessorFamily;
    }
    const auto found =
        std::find_if(processorFamilies.begin(), processorFamilies.end(),
                     [&](const ProcessorFamily &family) { return family.code == *code; });
    return found == processorFamilies.end() ? unknownProcessorFamily : found->name;
}

std::string processorDescription(std::string_view familyName, std::uint64_t frequencyHz) {
    // Integer division truncates: 412'999'999 Hz gives "412MHz", and any frequency under one MHz,
    // including the 0 passed for an unreadable one, gives "0MHz".
    return std::string(familyName) + " " + std::to_string(frequencyHz / 1'000'000) + "MHz";
}

} // namespace vorlund
