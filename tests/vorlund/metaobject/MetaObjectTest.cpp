/*
 * Tests the attribute interface of MetaObject on the Gauge, DialGauge and Meter classes from the
 * support header. It covers finding attributes by name, reading and writing them by index with
 * type conversion, minimum and maximum texts, copies, equality, and assignment within and across
 * classes. Most tests compare what the methods report against fixed tables of cases. The copy
 * tests start from one fixture DialGauge whose values differ from a fresh object's. errorCodeOf
 * turns a thrown MetaStoreException into its code, so conversion failures can sit in the same
 * tables as successes.
 */
#include "tests/support/GaugeMetaObjects.h"

#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/MetaObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::gauges;

namespace {

// A fixed parent that tests set as partOf, so copies and assignments can be checked for carrying
// it over.
const Reference parentReference(gauges::modelKey, MIdentifierCRef::nonOwning(gaugeClassName), 0x51);

// Runs the body and gives the code of the MetaStoreException it throws, 0 when it throws none.
template <class Body> int32_t errorCodeOf(Body body) {
    // Only MetaStoreException is caught; any other exception leaves the helper and fails the test.
    try {
        body();
    } catch (const MetaStoreException &error) {
        return error.code();
    }
    // Zero stands for "no throw", which is why successful rows in the tables list error 0.
    return 0;
}

// Each row gives the index in a Gauge and in a DialGauge, -1 meaning not found. The last five rows
// differ from a real name by letter case, one letter fewer or more, emptiness or a trailing space,
// so only the exact bytes match.
TEST(MetaObjectTest, AttributeNamesAreFoundOnlyByTheirExactBytes) {
    const struct {
        const char *name;
        int32_t gaugeIndex;
        int32_t dialIndex;
    } cases[] = {
        {"enabled", 0, 0},  {"stamp", 5, 5},   {"needle", -1, 6},
        {"scale", -1, 8},   {"Count", -1, -1}, {"coun", -1, -1},
        {"counts", -1, -1}, {"", -1, -1},      {"label ", -1, -1},
    };
    Gauge gauge;
    DialGauge dial;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gauge.indexOfAttribute(MIdentifierCRef(c.name)), c.gaugeIndex);
        EXPECT_EQ(dial.indexOfAttribute(MIdentifierCRef(c.name)), c.dialIndex);
    }
    // Inherited attributes keep their indexes in the subclass, and come first.
    ASSERT_EQ(dial.getAttributeCount(), 9);
    // The Gauge's own count bounds the loop: its six attributes must reappear at the same indexes,
    // with the same names and types, at the front of the DialGauge.
    for (int32_t index = 0; index < gauge.getAttributeCount(); ++index) {
        EXPECT_EQ(dial.getAttributeNames()[index], gauge.getAttributeNames()[index]);
        EXPECT_EQ(dial.getAttributeType(index), gauge.getAttributeType(index));
    }
    // Index 6 is "needle", the first attribute the DialGauge adds.
    EXPECT_EQ(dial.getAttributeType(6), MValue::typeIdentifier);
}

// Index -1, index equal to the count (9) and index 1000 all lie outside the table.
TEST(MetaObjectTest, IndexOutsideTheAttributesReadsEmptyAndWritesNothing) {
    DialGauge dial(parentReference, 0x9001);
    // A copy taken before any write, so equals can show afterwards that no out-of-range write
    // landed anywhere.
    const DialGauge before(dial);
    for (int32_t index : {-1, dial.getAttributeCount(), 1000}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(dial.getAttribute(index).isEmpty());
        dial.setAttribute(index, MValue(int32_t{99}));
        dial.setAttribute(index, MValue(MStringCRef(L"text")));
    }
    EXPECT_TRUE(dial.equals(before));
}

// Each case sets one attribute of a DialGauge from a value: the attribute then reads as
// `expected`, or the conversion throws `error` and the attribute keeps its value.
struct SetCase {
    // Label printed by SCOPED_TRACE when a case fails.
    const char *what;
    // Attribute name, looked up with indexOfAttribute on a fresh DialGauge.
    const char *attribute;
    MValue value;
    MValue expected;
    // Zero when the conversion succeeds and `expected` is checked; otherwise the attribute must
    // still read as before.
    int32_t error;
};

std::vector<SetCase> setCases() {
    // Serves both as the source of the String case and as the result of the Reference case, so the
    // two rows check the text form in both directions.
    const Reference gauge5(gauges::modelKey, MIdentifierCRef("Gauge"), 0x5);
    return {
        {"Boolean from its text", "enabled", MValue(MStringCRef(L"false")), MValue(false), 0},
        {"Boolean from a number throws", "enabled", MValue(int32_t{1}), MValue(),
         MetaStoreException::badTypeOrBoolean},
        {"Boolean from other text throws", "enabled", MValue(MStringCRef(L"True")), MValue(),
         MetaStoreException::badTypeOrBoolean},
        {"Integer from true reads 0", "count", MValue(true), MValue(int32_t{0}), 0},
        {"Integer from leading digits", "count", MValue(MStringCRef(L"12abc")), MValue(int32_t{12}),
         0},
        {"Integer from Long clamps", "count", MValue(int64_t{5000000000}),
         MValue(int32_t{2147483647}), 0},
        {"Integer from Float truncates", "count", MValue(1.5f), MValue(int32_t{1}), 0},
        {"String from a number", "label", MValue(int32_t{-42}), MValue(MStringCRef(L"-42")), 0},
        {"String from a Reference", "label", MValue(gauge5),
         MValue(MStringCRef(L"@3a5f00d15ea5e001:Gauge#5")), 0},
        {"Reference from its text", "target", MValue(MStringCRef(L"@3a5f00d15ea5e001:Gauge#5")),
         MValue(gauge5), 0},
        {"Reference from a class name alone throws", "target", MValue(MStringCRef(L"GLWindow")),
         MValue(), MetaStoreException::notAReferenceText},
        {"Reference from a name with underscore throws", "target",
         MValue(MStringCRef(L"@3a5f00d15ea5e001:Gauge_1")), MValue(),
         MetaStoreException::notAReferenceText},
        {"UniqueId from decimal text read as hexadecimal", "serial", MValue(int32_t{255}),
         MValue::fromUniqueId(0x255), 0},
        {"UniqueId from Long keeps the bits", "serial", MValue(int64_t{-1}),
         MValue::fromUniqueId(-1), 0},
        {"DateTime from text that is no date", "stamp", MValue(MStringCRef(L"soon")),
         MValue(MDateTime{0, 0}), 0},
        {"DateTime from a Date", "stamp", MValue::fromDate(86400), MValue(MDateTime{86400, 0}), 0},
        {"Identifier from a String", "needle", MValue(MStringCRef(L"blue")),
         MValue(MIdentifierCRef("blue")), 0},
        {"Long from an Integer", "limit", MValue(int32_t{-7}), MValue(int64_t{-7}), 0},
        {"Float from a Double", "scale", MValue(0.1), MValue(0.1f), 0},
    };
}

TEST(MetaObjectTest, SettingConvertsFirstAndWritesOnlyAfterSuccess) {
    for (const SetCase &c : setCases()) {
        SCOPED_TRACE(c.what);
        // A fresh DialGauge per case keeps one case's write from affecting the next.
        DialGauge dial(parentReference, 0x9002);
        // Target and stamp get values unlike a fresh object's, so a failed write visibly keeps
        // them and a successful one visibly replaces them.
        dial.target = Reference(gauges::modelKey, MIdentifierCRef("Gauge"), 0x77);
        dial.stamp = MDateTime{1000, 5};
        const int32_t index = dial.indexOfAttribute(MIdentifierCRef(c.attribute));
        ASSERT_GE(index, 0);
        // Captured before the write so a failing case can be compared against it.
        const MValue before = dial.getAttribute(index);

        const int32_t code = errorCodeOf([&] { dial.setAttribute(index, c.value); });

        EXPECT_EQ(code, c.error);
        const MValue after = dial.getAttribute(index);
        // Whatever type the given value had, the stored attribute always reads back as its
        // declared type.
        EXPECT_EQ(after.getType(), dial.getAttributeType(index));
        // For example, "Boolean from a number" throws badTypeOrBoolean, so "enabled" must still
        // equal `before`.
        EXPECT_TRUE(after == (c.error != 0 ? before : c.expected)) << after.toString().toUtf8();
    }
}

TEST(MetaObjectTest, SharedFieldsTakeTheValuesPayload) {
    Gauge gauge;
    const MStringCRef text(L"pressure");
    // The attribute index is looked up by name rather than written as a number.
    gauge.setAttribute(gauge.indexOfAttribute("label"), MValue(text));
    EXPECT_TRUE(gauge.label.sharesPayloadWith(text));
    // Reading the field back shares it too: no copy of the text on either road.
    EXPECT_TRUE(gauge.getAttribute(2).toString().sharesPayloadWith(text));
}

// Each row gives the minimum and maximum text for one index of a DialGauge.
TEST(MetaObjectTest, MinimumAndMaximumTextsComeFromTheDeclaringClass) {
    const struct {
        int32_t index;
        const wchar_t *minimum;
        const wchar_t *maximum;
    } cases[] = {
        {0, L"min", L"max"}, {1, L"0", L"100"},  {2, L"min", L"32"},
        {6, L"min", L"16"},  {7, L"-1", L"max"}, {8, L"min", L"max"},
    };
    DialGauge dial;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        // Index 2 has a minimum "min" yet a maximum "32", so each bound is looked up on its own.
        EXPECT_EQ(dial.getAttributeMin(c.index).text(), c.minimum);
        EXPECT_EQ(dial.getAttributeMax(c.index).text(), c.maximum);
    }
    // Past the tables the answer is the null text rather than a read beyond them.
    EXPECT_TRUE(dial.getAttributeMax(9).isNull());
    // A negative index on the base class must also give null rather than read before the table.
    EXPECT_TRUE(Gauge().getAttributeMin(-1).isNull());
    // Index 9 is one past the DialGauge's nine attributes.
    EXPECT_EQ(dial.getAttributeType(9), MValue::typeEmpty);
}

class MetaObjectCopyTest : public ::testing::Test {
protected:
    // Runs after `stored` is constructed, and gives the shown fields values a default DialGauge
    // lacks.
    void SetUp() override {
        stored.count = 42;
        stored.label = MStringCRef(L"oil");
        stored.target = parentReference;
        stored.needle = MIdentifierCRef("black");
        stored.stamp = MDateTime{1236643200, 250};
    }

    // Built with a parent and a nonzero id, so copies can be checked for keeping or dropping both.
    DialGauge stored{parentReference, 0x7000000000000123};
};

TEST_F(MetaObjectCopyTest, CloneHasNoIdAndDuplicateKeepsIt) {
    const MSimpleSharedPointer<MetaObject> clone = stored.clone();
    const MSimpleSharedPointer<MetaObject> duplicate = stored.duplicate();

    // The clone has id 0, so its reference compares equal to the bare class reference.
    EXPECT_EQ(clone->getInstanceId(), 0);
    EXPECT_TRUE(clone->getReference() == DialGauge::type);
    EXPECT_EQ(duplicate->getInstanceId(), stored.getInstanceId());
    // Both copies keep the parent, the dynamic class and every attribute value.
    for (const auto &copy : {clone, duplicate}) {
        EXPECT_TRUE(copy->getPartOf() == parentReference);
        EXPECT_NE(dynamic_cast<DialGauge *>(copy.get()), nullptr);
        for (int32_t index = 0; index < stored.getAttributeCount(); ++index) {
            EXPECT_TRUE(copy->getAttribute(index) == stored.getAttribute(index)) << index;
        }
    }
    // The clone differs from `stored` only in its id, so this shows equals looks at the id.
    EXPECT_FALSE(clone->equals(stored));
    EXPECT_TRUE(duplicate->equals(stored));
    EXPECT_TRUE(stored.equals(*duplicate));
}

// Each variant differs from `stored` in exactly one thing: an own attribute, the parent, or the
// id.
TEST_F(MetaObjectCopyTest, EqualityLooksAtParentReferenceAndEveryOwnAttribute) {
    EXPECT_TRUE(stored.equals(DialGauge(stored)));

    DialGauge otherScale(stored);
    otherScale.scale = 2.5f;
    DialGauge otherParent(stored);
    otherParent.setPartOf(Reference());
    DialGauge otherId(stored);
    otherId.setInstanceId(0x7000000000000124);
    // Checked in both directions, since equals is called on either object.
    for (const DialGauge *other : {&otherScale, &otherParent, &otherId}) {
        EXPECT_FALSE(stored.equals(*other));
        EXPECT_FALSE(other->equals(stored));
    }
}

TEST_F(MetaObjectCopyTest, EqualityAcrossClassesComparesOnlyThisObjectsNames) {
    // A Gauge with the same id and the same values of its six attributes: it finds all of them
    // in the DialGauge, while the DialGauge misses three of its own in the Gauge.
    Gauge gauge(parentReference, stored.getInstanceId());
    // The source is the DialGauge seen through its Gauge base.
    gauge.assign(static_cast<const Gauge &>(stored));
    EXPECT_TRUE(gauge.equals(stored));
    EXPECT_FALSE(stored.equals(gauge));

    // Same id and parent but none of the stored values, so the two must differ from either side.
    Meter meter(parentReference, stored.getInstanceId());
    EXPECT_FALSE(meter.equals(stored));
    EXPECT_FALSE(stored.equals(meter));
}

TEST_F(MetaObjectCopyTest, AssignWithinAClassCopiesTheWholeReference) {
    // The target starts with no parent and a different id; equality afterwards shows assign copies
    // both.
    DialGauge target(Reference(), 0x7000000000000999);
    const MetaObject &source = stored;
    // The source is passed as the base type, so assign must find the class match at run time.
    target.assign(source);
    EXPECT_TRUE(target.equals(stored));
    EXPECT_TRUE(target.getReference().type == stored.getReference().type);
    EXPECT_EQ(target.needle, MIdentifierCRef("black"));

    // Assigning an object to itself changes nothing.
    target.assign(static_cast<const MetaObject &>(target));
    // Self-assignment through the base reference leaves everything as it was.
    EXPECT_TRUE(target.equals(stored));
}

TEST_F(MetaObjectCopyTest, AssignAcrossClassesCopiesSharedNamesWithConversion) {
    Meter meter(Reference(), 0x7000000000000777);
    // Only names the two classes share are copied, each converted to the Meter's type: the integer
    // 42 becomes the text "42", and the text label becomes an identifier.
    meter.assign(stored);
    // The Meter takes the id and the parent but stays a Meter.
    EXPECT_EQ(meter.getInstanceId(), stored.getInstanceId());
    EXPECT_TRUE(meter.getPartOf() == parentReference);
    EXPECT_EQ(meter.getReference().type, MIdentifierCRef("Meter"));
    EXPECT_EQ(meter.label, MIdentifierCRef("oil"));
    EXPECT_EQ(meter.count.text(), L"42");

    // Back the other way, into a DialGauge through its Gauge level: what the Meter lacks stays.
    meter.count = MStringCRef(L"12 litres");
    DialGauge dial(Reference(), 0x7000000000000555);
    dial.assign(static_cast<const MetaObject &>(meter));
    EXPECT_EQ(dial.count, 12);
    EXPECT_EQ(dial.label.text(), L"oil");
    // "red" is the fresh DialGauge's own value, kept because the Meter has no "needle".
    EXPECT_EQ(dial.needle, MIdentifierCRef("red"));
    EXPECT_TRUE(dial.target.isNone());
    EXPECT_EQ(dial.getReference().type, MIdentifierCRef("DialGauge"));
    EXPECT_EQ(dial.getInstanceId(), meter.getInstanceId());
}

TEST_F(MetaObjectCopyTest, AssignFromTheBaseClassGoesByNames) {
    // A Gauge is not a DialGauge: the DialGauge keeps its class and its own three attributes.
    Gauge gauge(Reference(), 0x7000000000000321);
    gauge.count = 3;
    // The Gauge has no parent, so the DialGauge's parent becomes none.
    stored.assign(static_cast<const MetaObject &>(gauge));
    EXPECT_EQ(stored.count, 3);
    // "needle" is not a Gauge attribute, so the fixture's value survives.
    EXPECT_EQ(stored.needle, MIdentifierCRef("black"));
    EXPECT_EQ(stored.getReference().type, MIdentifierCRef("DialGauge"));
    EXPECT_TRUE(stored.getPartOf().isNone());
}

} // namespace
