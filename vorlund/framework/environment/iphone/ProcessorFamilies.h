// The processor families that the family codes of some systems name, and the text the context
// describes a processor with. Linux reports no family code, so there the name is always the one
// for an unknown family; the table stays as data for systems that do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlund {

struct ProcessorFamily {
    std::uint32_t code;
    std::string_view name;
};

inline constexpr std::array<ProcessorFamily, 14> processorFamilies = {{
    {0xcee41549, "PowerPC G3"},
    {0x77c184ae, "PowerPC G4"},
    {0xed76d8aa, "PowerPC G5"},
    {0x73d67300, "Intel Intel Core Duo"},
    {0x426f69ef, "Intel Core 2 Duo"},
    {0x78ea4fbc, "Intel Penryn"},
    {0x6b5a4cd2, "Intel Nehalem"},
    {0x573b5eec, "Intel Westmere"},
    {0x5490b78c, "Intel Sandybridge"},
    {0xe73283ae, "ARM9"},
    {0x8ff620d8, "ARM11"},
    {0x53b005f5, "ARM XScale"},
    {0x0cc90e64, "ARM Cortex"},
    {0x96077ef1, "ARM14"},
}};

inline constexpr std::string_view unknownProcessorFamily = "Unknown Processor";

// The family's name; unknownProcessorFamily for no code or a code missing from the table.
std::string_view processorFamilyName(std::optional<std::uint32_t> code);

// The name, a space, the frequency in whole MHz (truncated) and "MHz": "ARM11 412MHz".
std::string processorDescription(std::string_view familyName, std::uint64_t frequencyHz);

} // namespace vorlund
