// Values: the text written for every type, every type's reading of text (including hostile text),
// the getters that convert through the text, equality, order, and the local-time date texts.
#include "vorlund/MValue.h"

#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/MetaStoreException.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vorlund;

namespace {

using testSupport::ScopedTimeZone;

// The value's text form, which is what every conversion between types goes through.
std::wstring textOf(const MValue &value) {
    return value.toString().text();
}

MValue bytesValue(const std::string &bytes) {
    return MValue(MBytesCRef(bytes.data(), bytes.size()));
}

MValue identifierValue(const std::string &bytes) {
    return MValue(MIdentifierCRef(bytes));
}

// Reads text as the given type code and returns a new value.
MValue read(int32_t type, const std::wstring &text) {
    return MValue::fromString(type, MStringCRef(text));
}

// Runs the call and checks it throws the framework error with this code and source line.
void expectError(const std::function<void()> &call, int32_t code, int32_t line) {
    // A call that returns normally fails the test, and an exception of any type other than
    // MetaStoreException passes through to gtest.
    try {
        call();
        ADD_FAILURE() << "no error, expected code " << std::hex << code << " line " << std::dec
                      << line;
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.code(), code);
        // Every error checked here comes from vorlund/MValue, and its code and source line tell
        // the rejected cases apart.
        EXPECT_EQ(error.path(), "vorlund/MValue");
        EXPECT_EQ(error.line(), line);
    }
}

constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

} // namespace

// Each constructor and factory yields its own type code, and a default value is the empty code.
TEST(MValueTest, TypeCodesAreTheSystemsOwn) {
    const struct {
        MValue value;
        int32_t code;
    } cases[] = {
        {MValue(true), 0xF10004},
        {MValue(int8_t{1}), 0xF10008},
        {MValue(L'x'), 0xF10010},
        {MValue(int16_t{1}), 0xF10040},
        {MValue(1), 0xF10080},
        {MValue(int64_t{1}), 0xF10100},
        {MValue(1.0f), 0xF10200},
        {MValue(1.0), 0xF10400},
        {bytesValue("a"), 0xF11008},
        {MValue(MStringCRef(L"a")), 0xF11010},
        {MValue(Reference()), 0xF12002},
        {MValue::fromDate(1), 0xF12004},
        {MValue(MDateTime{1, 2}), 0xF12008},
        {identifierValue("a"), 0xF14002},
        {MValue::fromUniqueId(1), 0xF14008},
        {MValue(), 0xF20000},
    };
    // The cases are listed in ascending code order, the same order that compare uses across types.
    for (const auto &testCase : cases) {
        EXPECT_EQ(testCase.value.getType(), testCase.code);
    }
    EXPECT_EQ(MValue::typeValue, 0xF18002);
}

TEST(MValueTest, WritesEachTypesText) {
    // Date texts are local time, so the zone is fixed to UTC to keep the expected texts exact.
    ScopedTimeZone utc("UTC");
    const struct {
        MValue value;
        std::wstring text;
    } cases[] = {
        {MValue(), L""},
        {MValue(true), L"true"},
        {MValue(false), L"false"},
        {MValue(int8_t{-1}), L"-1"},
        {MValue(int8_t{127}), L"127"},
        {MValue(L'A'), L"A"},
        {MValue::fromChar(0), std::wstring(1, L'\0')},
        {MValue(int16_t{-32768}), L"-32768"},
        {MValue(int32_t{-2147483647 - 1}), L"-2147483648"},
        {MValue(int64Min), L"-9223372036854775808"},
        {MValue(int64Max), L"9223372036854775807"},
        {MValue(0.6f), L"0.6"},
        {MValue(100.0f), L"100"},
        {MValue(1e7f), L"1e+07"},
        {MValue(0.0f), L"0"},
        {MValue(-1.25e-5f), L"-1.25e-05"},
        {MValue(123456789.0f), L"1.234568e+08"},
        {MValue(std::numeric_limits<float>::infinity()), L"inf"},
        {MValue(0.6), L"0.59999999999999998"},
        {MValue(1.0), L"1"},
        {MValue(100.0), L"100"},
        {MValue(-std::numeric_limits<double>::infinity()), L"-inf"},
        {MValue(1e300), L"1.0000000000000001e+300"},
        {bytesValue(""), L"\n"},
        {bytesValue("abc"), L"YWJj\n"},
        {bytesValue("a"), L"YQ==\n"},
        {bytesValue("ab"), L"YWI=\n"},
        {bytesValue(std::string("\xff\x00\x80", 3)), L"/wCA\n"},
        {MValue(MStringCRef(L"any text")), L"any text"},
        {MValue::fromDate(0), L"1970-01-01"},
        {MValue::fromDate(1236686400), L"2009-03-10"},
        {MValue::fromDate(int32Max), L"2038-01-19"},
        {MValue(MDateTime{1236686400, 0}), L"2009-03-10T12:00:00.000000"},
        {MValue(MDateTime{0, 5}), L"1970-01-01T00:00:00.000005"},
        {MValue(MDateTime{0, 500}), L"1970-01-01T00:00:00.000500"},
        {MValue(MDateTime{0, 500000}), L"1970-01-01T00:00:00.500000"},
        {MValue(MDateTime{0, -5}), L"1970-01-01T00:00:00.-00005"},
        {identifierValue("GLWindow"), L"GLWindow"},
        {identifierValue("\x80"), std::wstring(1, static_cast<wchar_t>(-128))},
        {MValue::fromUniqueId(0xab), L"ab"},
        {MValue::fromUniqueId(0), L"0"},
        {MValue::fromUniqueId(-1), L"ffffffffffffffff"},
        {MValue(Reference()), L"@"},
        {MValue(Reference(static_cast<MUniqueId>(0xb6d2815c54e35037), "GLWindow", 0x1f)),
         L"@b6d2815c54e35037:GLWindow#1f"},
    };
    // The message gives the type code in hexadecimal, so a failing case can be found in the table.
    for (const auto &testCase : cases) {
        EXPECT_EQ(textOf(testCase.value), testCase.text)
            << "type " << std::hex << testCase.value.getType();
    }
}

// Each case reads one text as one type. The cases pin down clamping, partial reads, skipped
// characters and the low-byte reading of wide characters.
TEST(MValueTest, ReadsEachTypesText) {
    const struct {
        int32_t type;
        std::wstring text;
        MValue expected;
    } cases[] = {
        {MValue::typeBoolean, L"true", MValue(true)},
        {MValue::typeBoolean, L"false", MValue(false)},
        // Numbers: white space and sign, stop at the first character that cannot go on.
        {MValue::typeShort, L"70000", MValue(int16_t{32767})},
        {MValue::typeShort, L"-70000", MValue(int16_t{-32768})},
        {MValue::typeByte, L"300", MValue(int8_t{44})},
        {MValue::typeByte, L"255", MValue(int8_t{-1})},
        {MValue::typeByte, L"70000", MValue(int8_t{-1})},
        {MValue::typeByte, L"-1", MValue(int8_t{-1})},
        {MValue::typeInteger, L"12abc", MValue(12)},
        {MValue::typeInteger, L"1.5", MValue(1)},
        {MValue::typeInteger, L"true", MValue(0)},
        {MValue::typeInteger, L"", MValue(0)},
        {MValue::typeInteger, L" \t\n 42", MValue(42)},
        {MValue::typeInteger, L"+7", MValue(7)},
        {MValue::typeInteger, L"- 7", MValue(0)},
        {MValue::typeInteger, L"--7", MValue(0)},
        {MValue::typeInteger, L"99999999999999999999999999", MValue(int32Max)},
        {MValue::typeInteger, L"-2147483648", MValue(int32_t{-2147483647 - 1})},
        {MValue::typeInteger, L"\u0661\u0662", MValue(0)}, // digits of another script
        {MValue::typeInteger, L"\u0131", MValue(0)},       // low byte is the digit 1
        {MValue::typeInteger,
         std::wstring(L"4\0"
                      L"2",
                      3),
         MValue(4)},
        {MValue::typeLong, L"99999999999999999999999", MValue(int64Max)},
        {MValue::typeLong, L"-9223372036854775808", MValue(int64Min)},
        {MValue::typeLong, L"-99999999999999999999999", MValue(int64Min)},
        {MValue::typeLong, L"0000000000000000000000000012", MValue(int64_t{12})},
        {MValue::typeFloat, L"0.6", MValue(0.6f)},
        {MValue::typeFloat, L".5", MValue(0.5f)},
        {MValue::typeFloat, L"  -2.5e3xyz", MValue(-2500.0f)},
        {MValue::typeFloat, L"1e", MValue(1.0f)},
        {MValue::typeFloat, L"+-1", MValue(0.0f)},
        {MValue::typeFloat, L"abc", MValue(0.0f)},
        {MValue::typeFloat, L"1e999", MValue(std::numeric_limits<float>::infinity())},
        {MValue::typeFloat, L"-1e999", MValue(-std::numeric_limits<float>::infinity())},
        {MValue::typeFloat, L"1e-999", MValue(0.0f)},
        {MValue::typeFloat, L"inf", MValue(std::numeric_limits<float>::infinity())},
        {MValue::typeDouble, L"0.59999999999999998", MValue(0.6)},
        {MValue::typeDouble, L"0x10", MValue(0.0)},
        {MValue::typeDouble, L"1,5", MValue(1.0)},
        {MValue::typeDouble, L"-1e99999999999999999999", MValue(-HUGE_VAL)},
        {MValue::typeDouble, L"1.5\u0661", MValue(1.5)},
        {MValue::typeChar, L"", MValue::fromChar(0)},
        {MValue::typeChar, L"xyz", MValue(L'x')},
        {MValue::typeChar, L"\U0001F600", MValue::fromChar(0x1F600)},
        // Hexadecimal identifiers: no white space, sign or prefix.
        {MValue::typeUniqueId, L"FF", MValue::fromUniqueId(255)},
        {MValue::typeUniqueId, L"b6d2815c54e35037",
         MValue::fromUniqueId(static_cast<MUniqueId>(0xb6d2815c54e35037))},
        {MValue::typeUniqueId, L" ff", MValue::fromUniqueId(0)},
        {MValue::typeUniqueId, L"12g4", MValue::fromUniqueId(0x12)},
        {MValue::typeUniqueId, L"-1", MValue::fromUniqueId(0)},
        {MValue::typeUniqueId, L"0x1f", MValue::fromUniqueId(0)},
        {MValue::typeUniqueId, L"111122223333444455556666", MValue::fromUniqueId(-1)},
        {MValue::typeUniqueId, L"000000000000000000000001", MValue::fromUniqueId(1)},
        {MValue::typeUniqueId, L"\u0141", MValue::fromUniqueId(0)},
        {MValue::typeString, L"text", MValue(MStringCRef(L"text"))},
        {MValue::typeIdentifier, L"a\u0141", identifierValue("aA")},
        {MValue::typeIdentifier, std::wstring(L"a\0b", 3), identifierValue(std::string("a\0b", 3))},
        // Base64: everything outside the alphabet is skipped, incomplete bits dropped.
        {MValue::typeBytes, L"YWJj", bytesValue("abc")},
        {MValue::typeBytes, L"YWJj\n", bytesValue("abc")},
        {MValue::typeBytes, L"YW", bytesValue("a")},
        {MValue::typeBytes, L"YWI", bytesValue("ab")},
        {MValue::typeBytes, L"Y", bytesValue("")},
        {MValue::typeBytes, L"", bytesValue("")},
        {MValue::typeBytes, L"=Y W\tJ\nj==", bytesValue("abc")},
        // Padding inside the text is skipped like any other character, not a group's end.
        {MValue::typeBytes, L"YQ==YQ==", bytesValue("a\x06\x10")},
        {MValue::typeBytes, L"\u0159WJj", bytesValue("abc")}, // read by its low byte, Y
        {MValue::typeReference, L"", MValue(Reference())},
        {MValue::typeReference, L"Float", MValue(Reference(1, "Float", 0))},
        {MValue::typeReference, L"bad", MValue(Reference(0xbad, "", 0))},
    };
    for (const auto &testCase : cases) {
        // The result always has the requested type, even when the text held nothing readable.
        const MValue value = read(testCase.type, testCase.text);
        ASSERT_EQ(value.getType(), testCase.type);
        // Compares with MValue's own equality, so both the type and the payload must match.
        EXPECT_TRUE(value == testCase.expected)
            << "type " << std::hex << testCase.type << " text \"" << std::dec
            << MStringCRef(testCase.text).toUtf8() << "\" read as \"" << value.toString().toUtf8()
            << "\"";
    }
}

// "nan" and "-nan" read as NaN for both floating types.
TEST(MValueTest, NumbersOfNoNumberReadAsNaN) {
    EXPECT_TRUE(std::isnan(read(MValue::typeDouble, L"nan").getDouble()));
    EXPECT_TRUE(std::isnan(read(MValue::typeFloat, L"-nan").getFloat()));
    // As for IEEE doubles, NaN values are never equal, even to a NaN read from the same text.
    EXPECT_FALSE(read(MValue::typeDouble, L"nan") == read(MValue::typeDouble, L"nan"));
}

// These codes name no readable type: the value type, the empty type, zero, and a code between the
// boolean and byte codes.
TEST(MValueTest, CodesWithoutAReadingLeaveTheResultAlone) {
    for (int32_t type :
         {int32_t{MValue::typeValue}, int32_t{MValue::typeEmpty}, int32_t{0}, int32_t{0xF10005}}) {
        MValue result(5);
        // The form that writes into a result leaves the result untouched for such a code, so it
        // keeps its integer 5.
        MValue::fromString(result, type, MStringCRef(L"7"));
        EXPECT_EQ(result.getType(), MValue::typeInteger);
        EXPECT_EQ(result.getInteger(), 5);
        // The form that returns a value gives the empty value for such a code.
        EXPECT_TRUE(MValue::fromString(type, MStringCRef(L"7")).isEmpty());
    }
}

// Booleans accept only the exact lower-case texts, with nothing before or after. Malformed
// references are refused at several distinct points.
TEST(MValueTest, UnreadableTextsThrowAndLeaveTheResultEmpty) {
    const struct {
        int32_t type;
        std::wstring text;
        int32_t code;
        int32_t line;
    } cases[] = {
        {MValue::typeBoolean, L"True", 0x40000020, 419},
        {MValue::typeBoolean, L" true", 0x40000020, 419},
        {MValue::typeBoolean, L"1", 0x40000020, 419},
        {MValue::typeBoolean, L"", 0x40000020, 419},
        {MValue::typeBoolean, std::wstring(L"true\0", 5), 0x40000020, 419},
        {MValue::typeReference, L"a/b", 0x40000012, 592},
        {MValue::typeReference, L"@1:A[0]", 0x40000012, 592},
        {MValue::typeReference, L"GLWindow", 0x40000012, 609},
        {MValue::typeReference, L"ffffffffffffffff", 0x40000012, 609},
        {MValue::typeReference, L"@b6d2815c54e35037:GL_Window", 0x40000012, 631},
    };
    for (const auto &testCase : cases) {
        MValue result;
        expectError([&] { MValue::fromString(result, testCase.type, MStringCRef(testCase.text)); },
                    testCase.code, testCase.line);
        // A refused text leaves the result empty, not partly filled.
        EXPECT_TRUE(result.isEmpty());
    }
}

TEST(MValueTest, GettersConvertThroughTheText) {
    // 255 is written as the text "255" and then read as hexadecimal, giving 0x255.
    EXPECT_EQ(MValue(255).getUniqueId(), 0x255);
    // The text "true" holds no digits, so it reads as the integer 0.
    EXPECT_EQ(MValue(true).getInteger(), 0);
    // 5000000000 is above the 32-bit range and clamps to its maximum.
    EXPECT_EQ(MValue(int64_t{5000000000}).getInteger(), int32Max);
    EXPECT_EQ(MValue(1.5f).getInteger(), 1);
    EXPECT_EQ(MValue(0.1).getFloat(), 0.1f);
    EXPECT_EQ(MValue(int64_t{300}).getByte(), 44);
    EXPECT_EQ(MValue(70000).getShort(), 32767);
    EXPECT_EQ(MValue(MStringCRef(L"2.5")).getDouble(), 2.5);
    // 16777217 is 2^24 + 1, which float cannot hold, so the nearest float, 2^24, results.
    EXPECT_EQ(MValue(int64_t{16777217}).getFloat(), 16777216.0f);
    EXPECT_EQ(MValue(MStringCRef(L"false")).getBoolean(), false);
    EXPECT_EQ(MValue(MStringCRef(L"a")).getChar(), L'a');
    EXPECT_TRUE(MValue(MStringCRef(L"GLWindow")).getIdentifier().view() == "GLWindow");
    EXPECT_TRUE(MValue(MStringCRef(L"Float")).getReference() == Reference(1, "Float", 0));

    const MBytesCRef bytes = MValue(MStringCRef(L"YWJj")).getBytes();
    EXPECT_EQ(std::string(bytes.data(), bytes.size()), "abc");
    EXPECT_EQ(textOf(MValue(bytes)), L"YWJj\n");
    // "YW" carries only 12 bits, so one whole byte results and the rest is dropped.
    EXPECT_EQ(MValue(MStringCRef(L"YW")).getBytes().size(), 1u);

    // The integer's text "7" is no boolean text, so getBoolean throws the same error as
    // fromString.
    expectError([] { MValue(7).getBoolean(); }, 0x40000020, 419);
}

// Between numeric types the getters convert the stored number directly, without text.
TEST(MValueTest, GettersTakeTheirOwnTypesDirectly) {
    // Only the low 16 bits of 0x12345 remain, giving 0x2345.
    EXPECT_EQ(MValue::fromChar(0x12345).getShort(), 0x2345);
    EXPECT_EQ(MValue(int8_t{-1}).getShort(), -1);
    EXPECT_EQ(MValue(int8_t{-1}).getLong(), -1);
    EXPECT_EQ(MValue::fromChar(0x1F600).getInteger(), 0x1F600);
    EXPECT_EQ(MValue::fromUniqueId(-2).getLong(), -2);
    EXPECT_EQ(MValue(int64_t{-2}).getUniqueId(), -2);
    EXPECT_EQ(MValue(int16_t{-3}).getFloat(), -3.0f);
    EXPECT_EQ(MValue(0.1f).getDouble(), static_cast<double>(0.1f));
    // A date read as a date-time has zero microseconds.
    EXPECT_EQ(MValue::fromDate(77).getDateTime(), (MDateTime{77, 0}));
    EXPECT_EQ(MValue(MDateTime{5, 6}).getDateTime(), (MDateTime{5, 6}));
}

// The empty value writes as the empty text, so each getter reads that text. Most give their type's
// zero value, but boolean refuses it.
TEST(MValueTest, TheEmptyValueReadsAsEachTypesNothing) {
    const MValue empty;
    EXPECT_TRUE(empty.getReference().isNone());
    EXPECT_EQ(empty.getInteger(), 0);
    EXPECT_EQ(empty.getUniqueId(), 0);
    EXPECT_EQ(empty.getDateTime(), (MDateTime{0, 0}));
    EXPECT_EQ(empty.getBytes().size(), 0u);
    expectError([&] { empty.getBoolean(); }, 0x40000020, 419);
}

TEST(MValueTest, CopiesShareTheirPayloads) {
    const MStringCRef text(L"shared");
    const MValue string(text);
    // The string value holds the very string it was given, not a copy of its characters.
    EXPECT_TRUE(string.toString().sharesPayloadWith(text));
    const MValue copy = string;
    EXPECT_TRUE(copy.toString().sharesPayloadWith(text));

    const MBytesCRef bytes("xyz", 3);
    MValue bytesCopy;
    bytesCopy = MValue(bytes);
    EXPECT_TRUE(bytesCopy.getBytes().sharesPayloadWith(bytes));

    const Reference reference(7, "Shape", 9);
    const MValue referenceValue(reference);
    MValue assigned(1);
    assigned = referenceValue;
    // Assignment shares the reference's type string with the source reference.
    EXPECT_TRUE(assigned.getReference().type.sharesPayloadWith(reference.type));

    MValue moved = std::move(assigned);
    EXPECT_EQ(moved.getReference().instanceId, 9);
    EXPECT_TRUE(assigned.isEmpty()); // NOLINT(bugprone-use-after-move): moving empties
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    // A value made from the null string equals one made from the empty string.
    EXPECT_TRUE(MValue(MStringCRef::null()) == MValue(MStringCRef(L"")));
}

// Values of different types are never equal, even when their numbers match.
TEST(MValueTest, EqualityByTypeThenPayload) {
    const struct {
        MValue left;
        MValue right;
        bool equal;
    } cases[] = {
        {MValue(5), MValue(int64_t{5}), false},
        {MValue(5), MValue(5), true},
        {MValue(int64_t{5}), MValue::fromUniqueId(5), false},
        {MValue(0.0), MValue(-0.0), true},
        {MValue(std::nan("")), MValue(std::nan("")), false},
        {MValue(MStringCRef(L"ab")), MValue(MStringCRef(L"ab")), true},
        {MValue(MStringCRef(L"ab")), MValue(MStringCRef(L"abc")), false},
        {identifierValue("ab"), identifierValue("ab"), true},
        {identifierValue("ab"), MValue(MStringCRef(L"ab")), false},
        {bytesValue("ab"), bytesValue("ab"), true},
        {bytesValue("ab"), bytesValue("ac"), false},
        {MValue(Reference(1, "A", 5)), MValue(Reference(2, "B", 5)), true},
        {MValue(Reference(1, "Integer", 0)), MValue(Reference(1, "Integer", 7)), false},
        {MValue(MDateTime{1, 2}), MValue(MDateTime{1, 3}), false},
        {MValue(MDateTime{1, 2}), MValue(MDateTime{1, 2}), true},
        {MValue::fromDate(1), MValue::fromDate(1), true},
        {MValue(true), MValue(true), true},
        {MValue(true), MValue(), false},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal)
            << textOf(testCase.left).size() << " " << std::hex << testCase.left.getType();
    }
    // Comparing with an empty value throws, even when both sides are empty.
    expectError([] { (void)(MValue() == MValue()); }, 0x40000016, 909);
    expectError([] { (void)(MValue() == MValue(1)); }, 0x40000016, 909);
}

// compare uses the left operand's type to decide how payloads are compared.
TEST(MValueTest, OrderByTheLeftOperandsType) {
    const struct {
        MValue left;
        MValue right;
        int order;
    } cases[] = {
        {MValue(false), MValue(true), -1},
        {MValue(true), MValue(true), 0},
        {MValue(int8_t{-1}), MValue(int8_t{1}), 254}, // unsigned bytes: -1 is 255
        {MValue(int8_t{1}), MValue(int8_t{3}), -2},
        {MValue(int16_t{-1}), MValue(int16_t{1}), -1},
        {MValue(-1), MValue(1), -1},
        {MValue::fromChar(2), MValue::fromChar(1), 1},
        {MValue(int64Min), MValue(int64Max), -1},
        {MValue::fromUniqueId(-1), MValue::fromUniqueId(1), -1},
        {MValue(1.5f), MValue(0.5f), 1},
        {MValue(0.5), MValue(1.5), -1},
        {MValue(std::nan("")), MValue(1.0), 0},
        {MValue(MStringCRef(L"ab")), MValue(MStringCRef(L"abc")), -1},
        {MValue(MStringCRef(L"b")), MValue(MStringCRef(L"abc")), 1},
        {identifierValue("\x80"), identifierValue("a"), 1},
        {bytesValue("\x80"), bytesValue("a"), -1}, // signed bytes
        {bytesValue(""), bytesValue("a"), 0},
        {bytesValue("a"), bytesValue(""), 0},
        {bytesValue("ab"), bytesValue("abc"), -1},
        {MValue(Reference(1, "B", 0)), MValue(Reference(2, "A", 0)), -1},
        {MValue(Reference(1, "AB", 0)), MValue(Reference(1, "A", 9)), 1},
        {MValue::fromDate(1), MValue::fromDate(2), 0},
        {MValue(MDateTime{1, 0}), MValue(MDateTime{2, 0}), 0},
        {MValue(), MValue(5), 0},
        {MValue(), MValue(), 0},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(testCase.left.compare(testCase.right), testCase.order)
            << std::hex << testCase.left.getType();
    }
    const MValue bytes = bytesValue("same");
    EXPECT_EQ(bytes.compare(bytes), 0);
    // Another type on the right never reads the wrong payload; the codes decide.
    EXPECT_LT(MValue(1).compare(MValue(MStringCRef(L"1"))), 0);
    EXPECT_GT(MValue(MStringCRef(L"1")).compare(MValue(1)), 0);
}

// Each full line of base64 holds 72 characters, which encode 54 bytes. Every line ends with a line
// feed, so a full last line is followed by an empty one.
TEST(MValueTest, Base64BreaksLinesAfterSeventyTwoCharacters) {
    const struct {
        size_t bytes;
        std::vector<size_t> lineLengths; // each line without its line feed
    } cases[] = {
        {0, {0}},      {53, {72, 0}},      {54, {72, 0}},      {55, {72, 4}},
        {57, {72, 4}}, {108, {72, 72, 0}}, {110, {72, 72, 4}},
    };
    for (const auto &testCase : cases) {
        std::string bytes;
        for (size_t index = 0; index < testCase.bytes; ++index) {
            // A simple formula gives bytes spread over the whole byte range, high bytes included.
            bytes.push_back(static_cast<char>(index * 37 + 11));
        }
        const MValue value = bytesValue(bytes);
        const std::wstring text = textOf(value);
        std::vector<size_t> lineLengths;
        size_t start = 0;
        // Splits the text at each line feed. start ends just past the last line feed found.
        for (size_t end = text.find(L'\n'); end != std::wstring::npos;
             start = end + 1, end = text.find(L'\n', start)) {
            lineLengths.push_back(end - start);
        }
        EXPECT_EQ(start, text.size()) << "the text ends with a line feed";
        EXPECT_EQ(lineLengths, testCase.lineLengths) << testCase.bytes << " bytes";
        // Reading skips the line feeds, so the broken text reads back to the same bytes.
        EXPECT_TRUE(read(MValue::typeBytes, text) == value) << testCase.bytes << " bytes";
    }
}

namespace {

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, else one compiled with
// localedef into a temporary folder. Restores the locale and removes the folder afterwards.
class ScopedCommaNumericLocale {
public:
    // Calling setlocale with a null name only queries, giving the current LC_NUMERIC name to
    // restore later.
    ScopedCommaNumericLocale() : _previous(std::setlocale(LC_NUMERIC, nullptr)) {
        // Installed locales are tried first, and one counts only if its decimal point is really a
        // comma.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
            if (choose(name)) {
                return;
            }
        }
        try {
            // If no temporary folder can be made, no locale is chosen and the test skips.
            _folder.emplace();
        } catch (const std::runtime_error &) {
            return;
        }
        // Compiles the de_DE definition into the folder, with output silenced. Any failure, such
        // as a missing localedef, leaves no locale chosen.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + _folder->path().string() +
                                    "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            if (const char *previous = std::getenv("LOCPATH")) {
                _previousLocalePath = previous;
            }
            // The C library looks for locales in the folders that LOCPATH names, which makes the
            // compiled locale loadable.
            setenv("LOCPATH", _folder->path().c_str(), 1);
            _localePathSet = true;
            // This may still fail, and then name() stays null and the test skips.
            choose("de_DE.UTF-8");
        }
    }
    // The folder goes after LOCPATH no longer names it.
    ~ScopedCommaNumericLocale() {
        // The saved name was copied into a string, so it survives the setlocale calls made since.
        std::setlocale(LC_NUMERIC, _previous.c_str());
        if (_localePathSet) {
            if (_previousLocalePath) {
                setenv("LOCPATH", _previousLocalePath->c_str(), 1);
            } else {
                unsetenv("LOCPATH");
            }
        }
    }
    ScopedCommaNumericLocale(const ScopedCommaNumericLocale &) = delete;
    ScopedCommaNumericLocale &operator=(const ScopedCommaNumericLocale &) = delete;

    // The locale in effect, or null when none with a decimal comma could be had.
    const char *name() const { return _chosen; }

private:
    bool choose(const char *name) {
        // Checks the decimal point too, because a locale may load under one of these names without
        // using a comma.
        if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
            _chosen = name;
            return true;
        }
        return false;
    }

    std::string _previous;
    std::optional<testsupport::TemporaryFolder> _folder;
    std::optional<std::string> _previousLocalePath;
    bool _localePathSet = false;
    // Points at one of the string literals passed to choose, which live for the whole program.
    const char *_chosen = nullptr;
};

} // namespace

TEST(MValueTest, TextsIgnoreTheProcessNumericLocale) {
    ScopedCommaNumericLocale comma;
    if (!comma.name()) {
        GTEST_SKIP() << "no locale with a decimal comma is available";
    }
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    // Confirms that the C library now writes a decimal comma. Passing texts below then show that
    // the framework's conversions do not rely on it.
    ASSERT_STREQ(printed, "0,5") << "the C library now writes a decimal comma";

    EXPECT_EQ(textOf(MValue(0.6f)), L"0.6");
    EXPECT_EQ(textOf(MValue(1.5)), L"1.5");
    EXPECT_EQ(textOf(MValue(1e-7)), L"9.9999999999999995e-08");
    EXPECT_EQ(read(MValue::typeFloat, L"2.25").getFloat(), 2.25f);
    EXPECT_EQ(MValue(MStringCRef(L"1.5e3")).getDouble(), 1500.0);
    // Even under this locale the comma ends the number, so "1,5" reads as 1.
    EXPECT_EQ(read(MValue::typeDouble, L"1,5").getDouble(), 1.0);
    EXPECT_EQ(read(MValue::typeDouble, L"1e999").getDouble(), HUGE_VAL);
}

namespace {

// A C++ numeric facet with a decimal comma and dot-separated groups of three digits.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

} // namespace

TEST(MValueTest, TextsIgnoreTheGlobalStreamLocale) {
    // std::locale::global returns the locale it replaces, which is restored once the texts are
    // taken.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    const std::wstring doubleText = textOf(MValue(1234.5));
    const std::wstring longText = textOf(MValue(int64_t{1234567}));
    const double doubleRead = read(MValue::typeDouble, L"1234.5").getDouble();
    // The previous global locale is restored before any check runs.
    std::locale::global(previous);
    EXPECT_EQ(doubleText, L"1234.5");
    EXPECT_EQ(longText, L"1234567");
    EXPECT_EQ(doubleRead, 1234.5);
}

// Each case reads a text in a zone, checks the value, checks the text written for it, and checks
// that this text reads back to the same value.
TEST(MValueTest, DateTextsAreLocalTime) {
    const struct {
        const char *zone;
        int32_t type;
        std::wstring text;
        MValue expected;
        std::wstring written; // the value's text, read back to the same value
    } cases[] = {
        {"UTC", MValue::typeDate, L"2009-03-10", MValue::fromDate(1236643200), L"2009-03-10"},
        {"UTC", MValue::typeDate, L"2009-03-10T23:59:59", MValue::fromDate(1236643200),
         L"2009-03-10"},
        {"UTC", MValue::typeDate, L"yesterday", MValue::fromDate(0), L"1970-01-01"},
        {"UTC", MValue::typeDate, L"", MValue::fromDate(0), L"1970-01-01"},
        {"UTC", MValue::typeDateTime, L"2009-03-10", MValue(MDateTime{1236643200, 0}),
         L"2009-03-10T00:00:00.000000"},
        {"UTC", MValue::typeDateTime, L"2009-03-10T12:00:00", MValue(MDateTime{1236686400, 0}),
         L"2009-03-10T12:00:00.000000"},
        {"UTC", MValue::typeDateTime, L"2009-03-10T12:00:00.5", MValue(MDateTime{1236686400, 5}),
         L"2009-03-10T12:00:00.000005"},
        {"UTC", MValue::typeDateTime, L"2009-03-10T12:00:00.500",
         MValue(MDateTime{1236686400, 500}), L"2009-03-10T12:00:00.000500"},
        {"UTC", MValue::typeDateTime, L"2009-03-10T12:00:00.-5", MValue(MDateTime{1236686400, -5}),
         L"2009-03-10T12:00:00.-00005"},
        {"UTC", MValue::typeDateTime, L"2009-03-10T12:00:00.99999999999999",
         MValue(MDateTime{1236686400, int32Max}), L"2009-03-10T12:00:00.2147483647"},
        {"UTC", MValue::typeDateTime, L"2009-03-10T12:00:00.x", MValue(MDateTime{1236686400, 0}),
         L"2009-03-10T12:00:00.000000"},
        {"UTC", MValue::typeDateTime, L"no date", MValue(MDateTime{0, 0}),
         L"1970-01-01T00:00:00.000000"},
        // Beyond the 32-bit seconds a date is no date rather than a wrapped one.
        {"UTC", MValue::typeDate, L"2100-01-01", MValue::fromDate(0), L"1970-01-01"},
        {"UTC", MValue::typeDateTime, L"1800-01-01T00:00:00", MValue(MDateTime{0, 0}),
         L"1970-01-01T00:00:00.000000"},
        // A full time just past the range is null too, not its date alone (which would fit).
        {"UTC", MValue::typeDateTime, L"2038-01-19T03:14:07", MValue(MDateTime{int32Max, 0}),
         L"2038-01-19T03:14:07.000000"},
        {"UTC", MValue::typeDateTime, L"2038-01-19T03:14:08", MValue(MDateTime{0, 0}),
         L"1970-01-01T00:00:00.000000"},
        {"UTC", MValue::typeDateTime, L"2038-01-19T12:00:00.500", MValue(MDateTime{0, 0}),
         L"1970-01-01T00:00:00.000000"},
        {"UTC", MValue::typeDate, L"2038-01-19T03:14:08", MValue::fromDate(2147472000),
         L"2038-01-19"},
        // A zone with daylight saving: summer texts read back as the instant they were written.
        {"Europe/Berlin", MValue::typeDateTime, L"2009-07-10T12:00:00.250",
         MValue(MDateTime{1247220000, 250}), L"2009-07-10T12:00:00.000250"},
        {"Europe/Berlin", MValue::typeDate, L"2009-03-10", MValue::fromDate(1236639600),
         L"2009-03-10"},
        {"Europe/Berlin", MValue::typeDate, L"2009-07-10", MValue::fromDate(1247176800),
         L"2009-07-10"},
    };
    for (const auto &testCase : cases) {
        // The zone is set for each case, so that its local time governs both reading and writing.
        ScopedTimeZone zone(testCase.zone);
        const MValue value = read(testCase.type, testCase.text);
        EXPECT_TRUE(value == testCase.expected)
            << testCase.zone << " " << MStringCRef(testCase.text).toUtf8() << " read as "
            << value.toString().toUtf8();
        EXPECT_EQ(textOf(value), testCase.written) << testCase.zone;
        EXPECT_TRUE(read(testCase.type, testCase.written) == value) << testCase.zone;
    }
}

// The fraction of a second is written with six digits, so that any reader takes it as the
// decimal fraction it is; the digits are read back as the count of microseconds, so texts written
// with fewer digits before (at least three) still read as the time they were written for.
TEST(MValueTest, DateTimeFractionsAreSixDigitsAndOldTextsKeepTheirTime) {
    // The fractions below are written in UTC.
    ScopedTimeZone utc("UTC");
    constexpr int32_t noon = 1236686400; // 2009-03-10T12:00:00
    const struct {
        int32_t usec;
        const wchar_t *written;
    } written[] = {
        {6312, L"2009-03-10T12:00:44.006312"}, // once ".6312", which others read as 0.6312 s
        {44, L"2009-03-10T12:00:44.000044"},     {999999, L"2009-03-10T12:00:44.999999"},
        {100000, L"2009-03-10T12:00:44.100000"}, {0, L"2009-03-10T12:00:44.000000"},
    };
    for (const auto &c : written) {
        const MValue value(MDateTime{noon + 44, c.usec});
        EXPECT_EQ(textOf(value), c.written) << c.usec;
        // The six-digit texts read back to the same microseconds.
        EXPECT_TRUE(read(MValue::typeDateTime, c.written) == value) << c.usec;
    }
    // Texts of the three-digit form: the digits are the microseconds, whatever their number.
    const struct {
        const wchar_t *text;
        int32_t usec;
    } old[] = {
        {L"2009-03-10T12:00:44.6312", 6312},
        {L"2009-03-10T12:00:44.044", 44},
        {L"2009-03-10T12:00:44.500", 500},
        {L"2009-03-10T12:00:44.999999", 999999},
    };
    // The digits are taken as a count of microseconds however many there are, so ".044" is 44 and
    // ".6312" is 6312.
    for (const auto &c : old) {
        EXPECT_EQ(read(MValue::typeDateTime, c.text).getDateTime(), (MDateTime{noon + 44, c.usec}))
            << MStringCRef(c.text).toUtf8();
    }
    // Written times of one second now sort as text in the order of the times themselves.
    EXPECT_LT(textOf(MValue(MDateTime{noon, 6312})), textOf(MValue(MDateTime{noon, 44000})));
}

TEST(MValueTest, DateTextsRoundTripThroughTheYearInAZoneWithDaylightSaving) {
    ScopedTimeZone berlin("Europe/Berlin");
    // Every day of 2009 at 09:30 UTC: 10:30 local in winter, 11:30 in summer.
    int summerDays = 0;
    for (int32_t day = 0; day < 365; ++day) {
        // 1230802200 is 09:30 UTC on 2009-01-01, and each step adds one day.
        const MValue value(MDateTime{1230802200 + day * 86400, 123000});
        const std::wstring text = textOf(value);
        // The clock part starts at the 'T' after the ten characters of the date.
        const std::wstring clock = text.substr(10);
        EXPECT_TRUE(clock == L"T10:30:00.123000" || clock == L"T11:30:00.123000")
            << MStringCRef(text).toUtf8();
        summerDays += clock == L"T11:30:00.123000";
        // Summer and winter texts both read back to the instant they were written for.
        EXPECT_TRUE(read(MValue::typeDateTime, text) == value) << MStringCRef(text).toUtf8();
        const MValue date = read(MValue::typeDate, text);
        EXPECT_EQ(textOf(date), text.substr(0, 10));
        EXPECT_TRUE(read(MValue::typeDate, textOf(date)) == date);
    }
    // 210 is the count of days from the last Sunday of March to the Saturday before the last
    // Sunday of October, when Berlin is on summer time at 09:30 UTC.
    EXPECT_EQ(summerDays, 210);
}

// Other types are converted to a date-time through their text. Text that is no date gives zero,
// and getDate drops the time of day down to local midnight.
TEST(MValueTest, DateTimeGetterOfOtherTypes) {
    ScopedTimeZone utc("UTC");
    EXPECT_EQ(MValue(MStringCRef(L"2009-03-10")).getDateTime(), (MDateTime{1236643200, 0}));
    EXPECT_EQ(MValue(MStringCRef(L"2009-03-10T12:00:00")).getDateTime(),
              (MDateTime{1236686400, 0}));
    EXPECT_EQ(MValue(MStringCRef(L"not a date")).getDateTime(), (MDateTime{0, 0}));
    EXPECT_EQ(MValue(MDateTime{1236686400, 7}).getDate(), 1236643200);
}

// The char zero writes as one character, and that character reads back as char zero.
TEST(MValueTest, CharZeroRoundTrips) {
    const MValue zero = MValue::fromChar(0);
    EXPECT_EQ(zero.toString().length(), 1u);
    EXPECT_TRUE(MValue::fromString(MValue::typeChar, zero.toString()) == zero);
}

// fromUniqueIdString, unlike the lenient reading, refuses text that is not hexadecimal throughout.
// Leading zeros do not count against the 64 bits.
TEST(MValueTest, UniqueIdStringsAreHexadecimalThroughout) {
    const struct {
        std::wstring text;
        MUniqueId id;
    } accepted[] = {
        {L"ff", 0xff},
        {L"B6D2815C54E35037", static_cast<MUniqueId>(0xb6d2815c54e35037)},
        {L"0", 0},
        {L"00000000000000000000ffffffffffffffff", -1},
    };
    for (const auto &testCase : accepted) {
        const MValue value = MValue::fromUniqueIdString(MStringCRef(testCase.text));
        EXPECT_EQ(value.getType(), MValue::typeUniqueId);
        EXPECT_EQ(value.getLong(), testCase.id);
    }
    for (const wchar_t *refused :
         {L"", L"deadline", L" ff", L"ff ", L"0x1f", L"-1", L"1ffffffffffffffff", L"f\u0131"}) {
        // Refused texts include empty text, surrounding spaces, a sign or prefix, 17 significant
        // digits, and a wide character whose low byte is a digit.
        expectError([&] { MValue::fromUniqueIdString(MStringCRef(refused)); }, 0x40000012, 609);
    }
}

TEST(MValueTest, TypeNamesOfTheCodes) {
    EXPECT_STREQ(MValue::typeName(MValue::typeBoolean), "Boolean");
    EXPECT_STREQ(MValue::typeName(MValue::typeReference), "Reference");
    EXPECT_STREQ(MValue::typeName(MValue::typeValue), "Value");
    // The empty code and unknown codes have no name and give null.
    EXPECT_EQ(MValue::typeName(MValue::typeEmpty), nullptr);
    EXPECT_EQ(MValue::typeName(0), nullptr);
    // Every name but Reference's reads back as its type's class Reference.
    for (int32_t type :
         {0xF10004, 0xF10008, 0xF10010, 0xF10040, 0xF10080, 0xF10100, 0xF10200, 0xF10400, 0xF11008,
          0xF11010, 0xF12004, 0xF12008, 0xF14002, 0xF14008, 0xF18002}) {
        // A type name read as a reference gives model 1, that name as the type, and instance 0.
        const Reference reference = MValue(MStringCRef(MValue::typeName(type))).getReference();
        EXPECT_EQ(reference.modelId, 1);
        EXPECT_EQ(reference.type.text(), MValue::typeName(type));
        EXPECT_EQ(reference.instanceId, 0);
    }
}

// Each thread copies shared values and converts them again and again while the others do the same.
// A wrong result counts as a mismatch rather than stopping the thread.
TEST(MValueTest, CopiesOfOneValueLiveOnSeveralThreads) {
    ScopedTimeZone berlin("Europe/Berlin");
    // A string value, so each getDateTime reads the text in the Berlin zone and the threads run
    // the local-time conversion concurrently.
    const MValue shared(MStringCRef(L"2009-07-10T12:00:00.250000"));
    const MValue reference(Reference(7, "Shape", 9));
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element.
    std::vector<int> mismatches(4, 0);
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2000; ++round) {
                const MValue text = shared;
                const MValue address = reference;
                const MDateTime time = text.getDateTime();
                if (time.seconds != 1247220000 || time.usec != 250000 ||
                    textOf(MValue(time)) != L"2009-07-10T12:00:00.250000" ||
                    address.getReference().instanceId != 9) {
                    ++mismatches[thread];
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    // Every thread must have seen the expected time and instance id in every round.
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
