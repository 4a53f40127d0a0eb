/*
 * Checks the attribute set's lookups and copies. A name set twice answers its last value, and a
 * name never set answers an empty value. A Context built from a shared set takes its own copies of
 * the attributes, so later changes to the source do not reach it, and a null source gives an empty
 * context.
 */
#include "vorlund/metaobject/AttributeSet.h"
#include "vorlund/metaobject/Context.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

TEST(AttributeSetTest, KeepsTheLastValueAndAnswersEmptyForUnsetNames) {
    AttributeSet set;
    EXPECT_TRUE(set.getAttribute("_GLPARENTVIEW_REF").isEmpty());
    set.setAttribute("_GLPARENTVIEW_REF", MValue(int64_t(1)));
    // The second set replaces the first value rather than adding a second entry for the name.
    set.setAttribute("_GLPARENTVIEW_REF", MValue(int64_t(0x7fff0000)));
    EXPECT_EQ(set.getAttribute("_GLPARENTVIEW_REF"), MValue(int64_t(0x7fff0000)));
    EXPECT_TRUE(set.getAttribute("other").isEmpty());
}

TEST(AttributeSetTest, ACopyTakesEveryAttributeOfItsSource) {
    MSimpleSharedPointer<AttributeSet> source(new Context());
    for (int i = 0; i < 10; ++i) {
        source->setAttribute(MIdentifierCRef("name" + std::to_string(i)), MValue(int32_t(i)));
    }
    Context copy(source);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(copy.getAttribute(MIdentifierCRef("name" + std::to_string(i))),
                  MValue(int32_t(i)));
    }
    source->setAttribute("name0", MValue(int32_t(100)));
    EXPECT_EQ(copy.getAttribute("name0"), MValue(int32_t(0)));
    Context fromNothing{MSimpleSharedPointer<AttributeSet>()};
    EXPECT_TRUE(fromNothing.getAttribute("name0").isEmpty());
}

} // namespace
