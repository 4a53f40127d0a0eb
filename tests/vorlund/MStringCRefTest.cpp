/*
 * Tests the framework's shared string types. Default strings, identifiers and byte strings are
 * non-owning and share one empty constant. A null string differs from an empty one although its
 * text is empty. Narrow bytes widen as signed char values. UTF-8 decoding replaces invalid or
 * truncated sequences and encoded surrogates with U+FFFD, and encoding round-trips. A non-owning
 * identifier copies without counting and keeps pointing at the caller's characters.
 */
#include "vorlund/MStringCRef.h"
#include "vorlund/MBytesCRef.h"
#include "vorlund/MIdentifierCRef.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

TEST(MStringCRefTest, DefaultIsTheSharedEmptyConstant) {
    MStringCRef a, b;
    EXPECT_TRUE(a.sharesPayloadWith(b));
    EXPECT_FALSE(a.isOwning());
    EXPECT_FALSE(MIdentifierCRef().isOwning());
    EXPECT_FALSE(MBytesCRef().isOwning());
    // Even the shared empty byte string reports a capacity of four.
    EXPECT_EQ(MBytesCRef().bytes().capacity(), 4u);
}

TEST(MStringCRefTest, NullAndEmptyDiffer) {
    EXPECT_TRUE(MStringCRef::null().isNull());
    EXPECT_FALSE(MStringCRef().isNull());
    // Equality tells a null string from an empty one, although both have empty text.
    EXPECT_FALSE(MStringCRef::null() == MStringCRef());
    EXPECT_TRUE(MStringCRef::null().text().empty());
}

TEST(MStringCRefTest, BytesWidenAsSignedCharacters) {
    MStringCRef text("a\xe9");
    ASSERT_EQ(text.length(), 2u);
    EXPECT_EQ(text.text()[0], L'a');
    // The byte 0xe9 read as a signed char is -23, and widening keeps that sign rather than giving
    // 0xe9.
    EXPECT_EQ(text.text()[1], static_cast<wchar_t>(-23));
}

TEST(MStringCRefTest, Utf8RoundTripAndReplacement) {
    struct Case {
        const char *utf8;
        std::wstring text;
    } cases[] = {
        {"plain", L"plain"},
        {"\xc2\xb5T", L"\u00b5T"},
        {"\xf0\x9f\xa7\xad", L"\U0001F9ED"},
        {"bad\xc0", L"bad\uFFFD"},
        {"\xe2\x82", L"\uFFFD"},
        {"\xed\xa0\x80", L"\uFFFD"}, // an encoded surrogate
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MStringCRef::fromUtf8(c.utf8).text(), c.text) << c.utf8;
    }
    EXPECT_EQ(MStringCRef(L"\u00b5T \U0001F9ED").toUtf8(), "\xc2\xb5T \xf0\x9f\xa7\xad");
}

TEST(MStringCRefTest, NonOwningConstantCopiesCountNothing) {
    // Static, so the characters outlive every non-owning identifier that points at them.
    static const std::string text = "GLWindow";
    MIdentifierCRef constant = MIdentifierCRef::nonOwning(text);
    MIdentifierCRef copy = constant;
    EXPECT_FALSE(copy.isOwning());
    // The same address: the copy points at the caller's buffer, and no characters were copied.
    EXPECT_EQ(copy.c_str(), text.c_str());
    // Equality compares the text, not ownership.
    EXPECT_EQ(copy, MIdentifierCRef("GLWindow"));
}

} // namespace
