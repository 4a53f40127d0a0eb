// References: the text form written and read (with its rejections), equality, order and the
// type Reference.
#include "vorlund/Reference.h"

#include "vorlund/MetaStoreException.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlund;

namespace {

// Model id used by most cases. Its sixteen hex digits appear unchanged after '@' in the expected
// texts.
constexpr MUniqueId sceneModel = static_cast<MUniqueId>(0xb6d2815c54e35037);

// Expected fields of a Reference that has been read. The type name is kept as UTF-8 so it can be
// compared against type.text().
struct Fields {
    MUniqueId model;
    std::string name;
    MUniqueId instance;
};

void expectFields(const Reference &reference, const Fields &fields, const std::wstring &text) {
    // The input is turned into UTF-8 so that each failed expectation names the text being read.
    const std::string where = MStringCRef(text).toUtf8();
    EXPECT_EQ(reference.modelId, fields.model) << where;
    EXPECT_EQ(reference.type.text(), fields.name) << where;
    EXPECT_EQ(reference.instanceId, fields.instance) << where;
}

} // namespace

// The cases show the text form. It starts with '@', the model id in lowercase hex without leading
// zeros, and ':'. Then comes the type name, then '#' and the instance in hex, but only when the
// instance is non-zero. Model -1 drops both the id and the colon, so Reference(-1, "A", 5) writes
// @A#5 and the default Reference writes @ alone. Instance -1 prints as sixteen f's.
TEST(ReferenceTest, WritesTheTextForm) {
    const struct {
        Reference reference;
        std::wstring text;
    } cases[] = {
        {Reference(sceneModel, "GLWindow", 0x1f), L"@b6d2815c54e35037:GLWindow#1f"},
        {Reference(sceneModel, "", 0), L"@b6d2815c54e35037:"},
        {Reference(sceneModel, "GLWindow", 0), L"@b6d2815c54e35037:GLWindow"},
        {Reference(), L"@"},
        {Reference(1, "Float", 0), L"@1:Float"},
        {Reference(0, "A", -1), L"@0:A#ffffffffffffffff"},
        {Reference(-1, "A", 5), L"@A#5"},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(testCase.reference.toString().text(), testCase.text);
    }
}

// With '@', a missing or non-hex model reads as 0 (@xyz:A, @GLWindow), and hex reading stops at
// the first other character (@12zz:A gives 0x12). The instance stops at a second '#'. Without '@',
// Float, Value and DateTime read as model 1 types, and any other text is read as a hex model
// prefix, so float gives 0xf.
TEST(ReferenceTest, ReadsTheTextForm) {
    const struct {
        std::wstring text;
        Fields expected;
    } cases[] = {
        {L"", {-1, "", 0}},
        {L"@", {0, "", 0}}, // not the none Reference
        {L"@b6d2815c54e35037:GLWindow#1f", {sceneModel, "GLWindow", 0x1f}},
        {L"@b6d2815c54e35037:", {sceneModel, "", 0}},
        {L"@b6d2815c54e35037:GLWindow", {sceneModel, "GLWindow", 0}},
        {L"@GLWindow#1f", {0, "GLWindow", 0x1f}},
        {L"@GLWindow", {0, "GLWindow", 0}},
        {L"@1:A#0", {1, "A", 0}},
        {L"@#0", {0, "", 0}},
        {L"@1:A9b#5#6", {1, "A9b", 5}},
        {L"@xyz:A", {0, "A", 0}},
        {L"@12zz:A", {0x12, "A", 0}},
        {L"@1:A#ffffffffffffffffff", {1, "A", -1}},
        {L"Float", {1, "Float", 0}},
        {L"Value", {1, "Value", 0}},
        {L"DateTime", {1, "DateTime", 0}},
        {L"bad", {0xbad, "", 0}},
        {L"B", {0xb, "", 0}},
        {L"float", {0xf, "", 0}}, // type names are read with their case
        {L"b6d2815c54e35037 and more", {sceneModel, "", 0}},
    };
    for (const auto &testCase : cases) {
        expectFields(Reference::fromString(MStringCRef(testCase.text)), testCase.expected,
                     testCase.text);
    }
    EXPECT_TRUE(Reference::fromString(MStringCRef(L"")).isNone());
    EXPECT_FALSE(Reference::fromString(MStringCRef(L"@")).isNone());
}

// All rejections share one code and one path and differ only in the line they report. Texts with
// '/', '[' or ']' report 592. Plain texts whose hex prefix reads as 0 or all ones report 609. Bad
// type names report 631: a name that starts with a digit, that holds '_', ':', a space, a
// non-ASCII or NUL character, or that is empty before a non-zero instance.
TEST(ReferenceTest, RejectsTextsThatAreNoReference) {
    const struct {
        std::wstring text;
        int32_t line;
    } cases[] = {
        {L"a/b", 592},
        {L"@1:A[2]", 592},
        {L"]", 592},
        {L"GLWindow", 609},
        {L"ffffffffffffffff", 609},
        {L"0", 609},
        {L" 1f", 609},
        {L"Zebra", 609},
        {L"@b6d2815c54e35037:GL_Window", 631},
        {L"@1:#5", 631},
        {L"@#5", 631},
        {L"@1:9A", 631},
        {L"@1:A:B", 631},
        {L"@1:A B", 631},
        {L"@1:\u00c4", 631},
        {L"@1:A\u0131", 631}, // low byte is a digit
        {std::wstring(L"@1:A\0", 5), 631},
    };
    for (const auto &testCase : cases) {
        try {
            Reference::fromString(MStringCRef(testCase.text));
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << MStringCRef(testCase.text).toUtf8();
        } catch (const MetaStoreException &error) {
            EXPECT_EQ(error.code(), 0x40000012);
            EXPECT_EQ(error.path(), "vorlund/MValue");
            EXPECT_EQ(error.line(), testCase.line) << MStringCRef(testCase.text).toUtf8();
        }
    }
}

// The instance with its top bit set checks that the hex text carries all 64 bits back.
TEST(ReferenceTest, TextsReadBackToTheSameReference) {
    const Reference references[] = {
        Reference(sceneModel, "GLWindow", 0x1f),
        Reference(sceneModel, "", 0),
        Reference(sceneModel, "GLWindow", 0),
        Reference(1, "Integer", 0),
        Reference(0, "A1", static_cast<MUniqueId>(0x8000000000000001)),
    };
    for (const Reference &reference : references) {
        const Reference read = Reference::fromString(reference.toString());
        EXPECT_EQ(read.modelId, reference.modelId);
        EXPECT_TRUE(read.type == reference.type);
        EXPECT_EQ(read.instanceId, reference.instanceId);
    }
}

// Two references with the same non-zero instance compare equal even though their model and type
// differ. With instance 0, the model alone separates a reference from the none Reference.
TEST(ReferenceTest, EqualityAndOrder) {
    EXPECT_TRUE(Reference(sceneModel, "GLWindow", 5) ==
                Reference(static_cast<MUniqueId>(0x98d1ab2ea797ba4d), "GLText", 5));
    EXPECT_TRUE(Reference(1, "Integer", 0) == Reference(1, "Integer", 0));
    EXPECT_FALSE(Reference(1, "Integer", 0) == Reference(1, "Integer", 7));
    EXPECT_FALSE(Reference(sceneModel, "", 0) == Reference());
    EXPECT_TRUE(Reference(-1, "", 0) == Reference());

    // Order compares the model first, then the type name. A sorts before AB even though its
    // instance is larger.
    EXPECT_TRUE(Reference(1, "B", 0) < Reference(2, "A", 0));
    EXPECT_TRUE(Reference(1, "A", 9) < Reference(1, "AB", 0));
    EXPECT_FALSE(Reference(1, "AB", 0) < Reference(1, "A", 9));
}

// getTypeReference keeps the model and type and clears the instance. The none Reference and a
// reference with an empty type both throw.
TEST(ReferenceTest, TypeReference) {
    const Reference type = Reference(sceneModel, "GLWindow", 0x1f).getTypeReference();
    EXPECT_EQ(type.modelId, sceneModel);
    EXPECT_EQ(type.type.text(), "GLWindow");
    EXPECT_EQ(type.instanceId, 0);
    for (const Reference &reference : {Reference(), Reference(sceneModel, "", 0)}) {
        try {
            reference.getTypeReference();
            ADD_FAILURE() << "no error";
        } catch (const MetaStoreException &error) {
            EXPECT_EQ(error.code(), 0x40000014);
            EXPECT_EQ(error.path(), "vorlund/Reference");
            EXPECT_EQ(error.line(), 137);
        }
    }
}
