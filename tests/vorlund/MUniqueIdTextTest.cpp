// Identifier texts: lower-case hexadecimal without prefix or leading zeros, read back in either
// case up to the first character that is no digit.
#include "vorlund/MUniqueIdText.h"

#include <gtest/gtest.h>

using namespace vorlund;

TEST(MUniqueIdTextTest, WritesLowerCaseHexadecimal) {
    const struct {
        MUniqueId id;
        const char *text;
    } cases[] = {
        {0, "0"},
        {0xab, "ab"},
        {-1, "ffffffffffffffff"},
        {static_cast<MUniqueId>(0x8000000000000000), "8000000000000000"},
        {0x0123456789abcdef, "123456789abcdef"},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(MUniqueIdText::write(testCase.id), testCase.text);
        EXPECT_EQ(MUniqueIdText::writeWide(testCase.id),
                  std::wstring(testCase.text, testCase.text + std::string(testCase.text).size()));
        EXPECT_EQ(MUniqueIdText::read(std::string(testCase.text)), testCase.id);
    }
}

TEST(MUniqueIdTextTest, ReadsUpToTheFirstNonDigit) {
    const struct {
        std::wstring text;
        MUniqueId id;
    } cases[] = {
        {L"", 0},
        {L"ABCdef", 0xabcdef},
        {L"12g", 0x12},
        {L" 12", 0},
        {L"+12", 0},
        {L"-1", 0},
        {L"0x12", 0},
        {L"00000000000000000000ff", 0xff},
        {L"1ffffffffffffffff", -1},
        {L"fffffffffffffffffffffffffffffff", -1},
        {L"\uff11", 0},  // a full-width digit
        {L"1\u0161", 1}, // low byte is the letter a
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(MUniqueIdText::read(testCase.text), testCase.id);
    }
}
