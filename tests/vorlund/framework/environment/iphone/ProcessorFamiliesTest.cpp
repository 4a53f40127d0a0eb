#include "vorlund/framework/environment/iphone/ProcessorFamilies.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

TEST(ProcessorFamiliesTest, EveryFamilyCodeHasItsNameAndOthersAreUnknown) {
    const std::pair<std::uint32_t, std::string_view> families[] = {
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
        {0x12345678, "Unknown Processor"},
        {0, "Unknown Processor"},
    };
    for (const auto &[code, name] : families) {
        EXPECT_EQ(processorFamilyName(code), name) << std::hex << code;
    }
    EXPECT_EQ(processorFamilyName(std::nullopt), "Unknown Processor") << "no family code at all";
}

TEST(ProcessorFamiliesTest, TheFrequencyIsWrittenInWholeMegahertz) {
    const std::pair<std::uint64_t, std::string_view> frequencies[] = {
        {2'400'000'000, "ARM11 2400MHz"},
        {4'200'000'000, "ARM11 4200MHz"}, // above 2^31 Hz
        {5'800'000'000, "ARM11 5800MHz"}, // above 2^32 Hz
        {2'399'999'999, "ARM11 2399MHz"}, // truncated, not rounded
        {0, "ARM11 0MHz"},
    };
    for (const auto &[hertz, text] : frequencies) {
        EXPECT_EQ(processorDescription("ARM11", hertz), text);
    }
}

} // namespace
