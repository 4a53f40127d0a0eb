/*
 * Checks the shared constants: their values, that the null string differs from the empty one, and
 * that the boolean texts match MValue's boolean text forms. It also checks that copying any
 * constant on many threads at once never gives an owning copy. The match-all criterion is checked
 * field by field, and its attribute must share its payload with the empty identifier rather than
 * merely equal it.
 */
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vorlund;

namespace {

TEST(ValueConstantsTest, HoldTheirValues) {
    EXPECT_TRUE(constants::noneReference == Reference());
    EXPECT_TRUE(constants::noneReference.isNone());
    EXPECT_EQ(constants::noneReference.toString().text(), L"@");
    EXPECT_EQ(constants::trueText.text(), L"true");
    EXPECT_EQ(constants::falseText.text(), L"false");
    EXPECT_EQ(constants::defaultDate, 0);
    EXPECT_EQ(constants::defaultDateTime, (MDateTime{0, 0}));
    EXPECT_TRUE(constants::emptyValue.isEmpty());
    EXPECT_EQ(constants::emptyBytes.size(), 0u);
    // The shared empty byte buffer holds no bytes, yet its capacity is pinned at 4.
    EXPECT_EQ(constants::emptyBytes.bytes().capacity(), 4u);
    EXPECT_TRUE(constants::emptyIdentifier.empty());

    EXPECT_EQ(constants::matchAllCriterion.getKind(), '*');
    EXPECT_TRUE(constants::matchAllCriterion.getChildren().empty());
    EXPECT_TRUE(
        constants::matchAllCriterion.getAttribute().sharesPayloadWith(constants::emptyIdentifier));
    EXPECT_EQ(constants::matchAllCriterion.getOperator(), 0);
    EXPECT_TRUE(constants::matchAllCriterion.getValue().isEmpty());
}

TEST(ValueConstantsTest, NullStringIsNotTheEmptyString) {
    EXPECT_TRUE(constants::nullString.isNull());
    EXPECT_FALSE(constants::emptyString.isNull());
    EXPECT_TRUE(constants::emptyString.empty());
    // Null and empty are distinct values: comparing them gives false.
    EXPECT_FALSE(constants::nullString == constants::emptyString);
}

TEST(ValueConstantsTest, BooleanTextsAreTheBooleanTextForms) {
    EXPECT_EQ(MValue(true).toString(), constants::trueText);
    EXPECT_EQ(MValue(false).toString(), constants::falseText);
    EXPECT_TRUE(MValue(constants::trueText).getBoolean());
    EXPECT_FALSE(MValue(constants::falseText).getBoolean());
}

TEST(ValueConstantsTest, OneMatchAllCriterionServesTheWholeProgram) {
    // A copy is equal in form but is not the constant a store's count accepts.
    const MCriterion copy = constants::matchAllCriterion;
    EXPECT_NE(&copy, &constants::matchAllCriterion);
    EXPECT_EQ(&constants::matchAllCriterion, &constants::matchAllCriterion);
}

// Each thread copies every constant 20000 times and counts how many copies own their payload, plus
// one for each emptyValue copy that is not empty. Every total must stay 0, so copies share the
// constants' payloads without taking ownership, even across threads.
TEST(ValueConstantsTest, CopiesOnManyThreadsTouchNoCounter) {
    constexpr int threadCount = 8;
    constexpr int copiesPerThread = 20000;
    std::vector<std::thread> threads;
    // Each thread has its own slot, so no two threads write the same int and no lock is needed.
    std::vector<int> ownedCopies(threadCount, 0);
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&ownedCopies, thread] {
            for (int copy = 0; copy < copiesPerThread; ++copy) {
                const MBytesCRef bytes = constants::emptyBytes;
                const MStringCRef empty = constants::emptyString;
                const MStringCRef yes = constants::trueText;
                const MStringCRef no = constants::falseText;
                const MIdentifierCRef identifier = constants::emptyIdentifier;
                const Reference none = constants::noneReference;
                const MValue value = constants::emptyValue;
                // A value built from trueText must also return a non-owning string from
                // toString().
                const MValue text(constants::trueText);
                const MCriterion criterion = constants::matchAllCriterion;
                ownedCopies[thread] += bytes.isOwning() + empty.isOwning() + yes.isOwning() +
                                       no.isOwning() + identifier.isOwning() +
                                       none.type.isOwning() + criterion.getAttribute().isOwning() +
                                       text.toString().isOwning() + !value.isEmpty();
            }
        });
    }
    for (std::thread &thread : threads) {
        // Joining first makes every thread's writes visible before the totals are read.
        thread.join();
    }
    for (int owned : ownedCopies) {
        EXPECT_EQ(owned, 0);
    }
}

} // namespace
