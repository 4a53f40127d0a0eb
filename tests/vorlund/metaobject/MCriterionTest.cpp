/*
 * Evaluates criteria against a fixed set of four gauge objects and compares each result row with
 * an expected text. The cases cover the match-all and true kinds, the end marker and comparisons
 * by operator and value type. They also cover trees built from or, all-of and not-first nodes
 * whose children come from arrays terminated by an end marker. Further tests check that an or node
 * copies children only up to the end marker and that copies of a tree outlive it. A last test
 * checks which parts a comparator and a default criterion keep.
 */
#include "tests/support/GaugeMetaObjects.h"

#include "vorlund/MValue.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MCriterionComparator.h"
#include "vorlund/metaobject/MCriterionOr.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MCriterionVoid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::gauges;

namespace {

// The all-of and not-first kinds have no public constructor: only evaluation knows them.
class AllOfCriterion : public MCriterion {
public:
    // These test-only subclasses reach the protected constructors, so the all-of, not-first and
    // arbitrary kinds can be built.
    explicit AllOfCriterion(const MCriterion *criteria) : MCriterion(allOf, criteria) {}
};
class NotFirstCriterion : public MCriterion {
public:
    explicit NotFirstCriterion(const MCriterion *criteria) : MCriterion(notFirst, criteria) {}
};

class OtherKindCriterion : public MCriterion {
public:
    // Takes any kind code, so evaluation of a kind it does not handle can be checked; 'x' selects
    // no object.
    explicit OtherKindCriterion(int32_t kind) : MCriterion(kind) {}
};

// The value parameter is an MValue, so each case chooses the value type by the literal it passes:
// int32_t gives an Integer, int64_t a Long.
MCriterionComparator compare(const char *attribute, char comparisonOperator, MValue value) {
    return MCriterionComparator(MIdentifierCRef(attribute), comparisonOperator, value);
}

// The objects every criterion is evaluated on, in the order of the expected-result texts.
class MCriterionTest : public ::testing::Test {
protected:
    MCriterionTest() {
        // The objects differ in count, enabled, label, target and stamp so that the comparison
        // cases tell them apart; attributes not set here keep what a new object carries.
        low.count = 0;
        low.label = MStringCRef(L"oil");
        high.count = 5;
        high.enabled = false;
        high.label = MStringCRef(L"water");
        high.target = Reference(modelKey, MIdentifierCRef("Gauge"), 0x31);
        high.stamp = MDateTime{1236643200, 0};
        dial.count = 7;
        // The order of this vector fixes the position of each letter in the expected texts: low,
        // high, dial, meter.
        objects = {&low, &high, &dial, &meter};
    }

    // One character per object: T when the criterion selects it, F when it does not.
    std::string results(const MCriterion &criterion) const {
        std::string text;
        for (const MetaObject *object : objects) {
            text += criterion.evaluate(*object) ? 'T' : 'F';
        }
        return text;
    }

    Gauge low{Reference(), 0x7000000000000001};
    Gauge high{Reference(), 0x7000000000000002};
    DialGauge dial{Reference(), 0x7000000000000003};
    // No Integer "count" (a String of that name), no "enabled", "label" as Identifier "meter".
    Meter meter{Reference(), 0x7000000000000004};
    std::vector<const MetaObject *> objects;
};

TEST_F(MCriterionTest, ComparisonsAndTreesSelectTheExpectedObjects) {
    // Each child array ends with an MCriterionVoid, and a tree node reads its children only up to
    // that marker.
    const MCriterion countIs5[] = {compare("count", '=', int32_t{5}), MCriterionVoid()};
    const MCriterion trueThenCount[] = {MCriterionTrue(), compare("count", '=', int32_t{5}),
                                        MCriterionVoid()};
    // With the end marker in first place the or node has no children and selects nothing.
    const MCriterion voidFirst[] = {MCriterionVoid(), MCriterionTrue(), MCriterionVoid()};
    const MCriterion countOrLabel[] = {compare("count", '=', int32_t{5}),
                                       compare("label", '=', MStringCRef(L"oil")),
                                       MCriterionVoid()};
    // Between 1 and 6 inclusive: low with 0 fails the first comparison, dial with 7 fails the
    // second, and meter's String count orders above any Integer and fails the second, leaving only
    // high.
    const MCriterion countBetween1And6[] = {compare("count", '}', int32_t{1}),
                                            compare("count", '{', int32_t{6}), MCriterionVoid()};
    // An array holding only the end marker gives a node with no children: all-of then selects
    // every object and not-first selects none.
    const MCriterion onlyEnd[] = {MCriterionVoid()};

    // Example: not-first over countIs5 negates count = 5, which gives FTFF, so it gives TFTT; over
    // no children it gives FFFF, where all-of gives TTTT.
    const struct {
        const char *what;
        MCriterion criterion;
        const char *expected; // low, high, dial, meter
    } cases[] = {
        {"match-all default", MCriterion(), "TTTT"},
        {"always true", MCriterionTrue(), "TTTT"},
        {"end marker on its own", MCriterionVoid(), "TTTT"},
        // The Meter's "count" is a String: a value of another type orders by its type code,
        // and a String's code is above an Integer's.
        {"count = 5", compare("count", '=', int32_t{5}), "FTFF"},
        {"count ! 0", compare("count", '!', int32_t{0}), "FTTT"},
        {"count < 5", compare("count", '<', int32_t{5}), "TFFF"},
        {"count > 5", compare("count", '>', int32_t{5}), "FFTT"},
        {"count { 5", compare("count", '{', int32_t{5}), "TTFF"},
        {"count } 5", compare("count", '}', int32_t{5}), "FTTT"},
        {"count compared with a Long", compare("count", '=', int64_t{5}), "FFFF"},
        {"count with an unknown operator", compare("count", '?', int32_t{5}), "FFFF"},
        {"count with operator 0", compare("count", '\0', int32_t{5}), "FFFF"},
        // Objects without the attribute compare equal to every value.
        {"enabled = false", compare("enabled", '=', false), "FTFT"},
        {"enabled ! true", compare("enabled", '!', true), "FTFF"},
        {"enabled { false", compare("enabled", '{', false), "FTFT"},
        {"no such attribute < 1", compare("missing", '<', int32_t{1}), "FFFF"},
        {"no such attribute = 1", compare("missing", '=', int32_t{1}), "TTTT"},
        {"label = oil", compare("label", '=', MStringCRef(L"oil")), "TFFF"},
        {"label < p", compare("label", '<', MStringCRef(L"p")), "TFTF"},
        {"label = meter Identifier", compare("label", '=', MIdentifierCRef("meter")), "FFFT"},
        {"target = none", compare("target", '=', Reference()), "TFTT"},
        {"target > none", compare("target", '>', Reference()), "FTFF"},
        {"needle = red", compare("needle", '=', MIdentifierCRef("red")), "TTTT"},
        // Dates do not order: every date is equal to every other.
        {"stamp ! a date", compare("stamp", '!', MDateTime{5, 0}), "FFFF"},
        {"stamp = a date", compare("stamp", '=', MDateTime{5, 0}), "TTTT"},
        {"or of one", MCriterionOr(countIs5), "FTFF"},
        {"or of true and a comparison", MCriterionOr(trueThenCount), "TTTT"},
        {"or with the end marker first", MCriterionOr(voidFirst), "FFFF"},
        {"or of nothing", MCriterionOr(nullptr), "FFFF"},
        {"or of two comparisons", MCriterionOr(countOrLabel), "TTFF"},
        {"all of two comparisons", AllOfCriterion(countBetween1And6), "FTFF"},
        {"all of nothing", AllOfCriterion(onlyEnd), "TTTT"},
        {"not the first", NotFirstCriterion(countIs5), "TFTT"},
        {"not of nothing", NotFirstCriterion(onlyEnd), "FFFF"},
        {"unknown kind", OtherKindCriterion('x'), "FFFF"},
    };
    // The case description is printed with a failure so a mismatched row can be found among the
    // cases.
    for (const auto &c : cases) {
        EXPECT_EQ(results(c.criterion), c.expected) << c.what;
    }
}

TEST_F(MCriterionTest, OrCopiesItsChildrenUpToTheEndMarker) {
    // The third element lies past the end marker and is dropped: only count = 0 is copied, so only
    // low is selected.
    const MCriterion array[] = {compare("count", '=', int32_t{0}), MCriterionVoid(),
                                compare("count", '=', int32_t{5})};
    const MCriterionOr criterion(array);
    ASSERT_EQ(criterion.getChildren().size(), 1u);
    // The or node reports kind ',' and its copied comparator child reports kind '0' with its
    // operator kept.
    EXPECT_EQ(criterion.getKind(), ',');
    EXPECT_EQ(criterion.getChildren()[0].getKind(), '0');
    EXPECT_EQ(criterion.getChildren()[0].getOperator(), '=');
    EXPECT_EQ(results(criterion), "TFFF");
}

TEST_F(MCriterionTest, CopiesOfATreeEvaluateAsTheTreeAndOutliveIt) {
    const MCriterion leaves[] = {compare("count", '>', int32_t{4}),
                                 compare("label", '=', MStringCRef(L"oil")), MCriterionVoid()};
    const MCriterion inner[] = {MCriterionOr(leaves), compare("enabled", '=', true),
                                MCriterionVoid()};
    // The tree is held on the heap and reset after copying, so the copies are evaluated after the
    // node they were made from is destroyed and must carry their own children.
    auto tree = std::make_unique<MCriterion>(AllOfCriterion(inner));
    const std::string original = results(*tree);

    // Copied as a plain MCriterion, the sliced copy still knows its kind.
    MCriterion copied(*tree);
    MCriterion assigned = MCriterionTrue();
    // Assigning over an existing true criterion must replace its kind and children as well as its
    // value.
    assigned = *tree;
    tree.reset();

    // The or child selects every object (count above 4 or label oil, meter's String count orders
    // above 4); enabled = true then rejects high, whose enabled is false, while meter, lacking the
    // attribute, compares equal.
    EXPECT_EQ(original, "TFTT");
    EXPECT_EQ(results(copied), original);
    EXPECT_EQ(results(assigned), original);
}

TEST(MCriterionValueTest, ComparatorKeepsItsPartsAndSharesTheName) {
    const MIdentifierCRef name("maxOccurs");
    const MCriterionComparator criterion(name, '!', MValue(int32_t{0}));
    // The comparator keeps the very name payload it was given.
    EXPECT_TRUE(criterion.getAttribute().sharesPayloadWith(name));
    EXPECT_EQ(criterion.getOperator(), '!');
    EXPECT_TRUE(criterion.getValue() == MValue(int32_t{0}));

    const MCriterion matchAll;
    EXPECT_EQ(matchAll.getKind(), '*');
    EXPECT_TRUE(matchAll.getAttribute().empty());
    EXPECT_EQ(matchAll.getOperator(), 0);
    EXPECT_TRUE(matchAll.getValue().isEmpty());
    EXPECT_TRUE(matchAll.getChildren().empty());
}

} // namespace
