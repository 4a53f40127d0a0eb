#include "vorlund/framework/environment/iphone/ProcessorFamilies.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorlund;

namespace {

// The lookup against the table itself: every code finds its own entry (a lookup that stops
// early or answers a neighbour's name fails here), a code one bit away from a known one is
// unknown, and no code stands twice, which would hide the later name.
TEST(ProcessorFamiliesTest, EveryFamilyCodeHasItsNameAndOthersAreUnknown) {
    std::set<std::uint32_t> codes;
    for (const ProcessorFamily &family : processorFamilies) {
        EXPECT_EQ(processorFamilyName(family.code), family.name) << std::hex << family.code;
        EXPECT_TRUE(codes.insert(family.code).second) << "twice: " << std::hex << family.code;
    }
    for (const ProcessorFamily &family : processorFamilies) {
        if (!codes.contains(family.code ^ 1)) {
            EXPECT_EQ(processorFamilyName(family.code ^ 1), unknownProcessorFamily)
                << std::hex << (family.code ^ 1);
        }
    }
    EXPECT_EQ(processorFamilyName(0), unknownProcessorFamily);
    EXPECT_EQ(processorFamilyName(std::nullopt), "Unknown Processor") << "no family code at all";
    // Two pairs written out apart from the table: a table whose names slipped a row against its
    // codes fails here.
    EXPECT_EQ(processorFamilyName(0xcee41549), "PowerPC G3");
    EXPECT_EQ(processorFamilyName(0x96077ef1), "ARM14");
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
