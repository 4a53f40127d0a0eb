/*
 * Tests a comparator built from an ordering text, and the stable merge sort it is used with. The
 * text is a comma-separated list of attribute names, each with an optional sign and leading ../
 * steps to a parent; parsing writes it back in a normal form or throws a code with a line.
 * Comparing walks the entries in order and reads parents from the store when an entry climbs. The
 * sort tests check that equal elements keep their order and that a comparator which is no strict
 * order still leaves a permutation.
 */
#include "tests/support/StoreTestSupport.h"

#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"
#include "vorlund/metaobject/StableMergeSort.h"

#include <cmath>
#include <limits>
#include <random>

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

// No transaction is passed, and the store defaults to null; only the store test uses texts with
// ../ steps.
MetaObjectComparatorByOrder comparatorFor(
    const wchar_t *text,
    const MSimpleSharedPointer<MetaObjectStore> &store = MSimpleSharedPointer<MetaObjectStore>()) {
    return MetaObjectComparatorByOrder(store, MSimpleSharedPointer<Transaction>(),
                                       MStringCRef(text));
}

// Makes a detached Item, setting attribute 0 and attribute 2, which the ordering texts below read
// as order and value.
MSimpleSharedPointer<MetaObject> item(int32_t order, double value = 0.0,
                                      const Reference &parent = Reference()) {
    auto object = MSimpleSharedPointer<MetaObject>(new Item(parent, 0));
    object->setAttribute(0, MValue(order));
    object->setAttribute(2, MValue(value));
    return object;
}

TEST(MetaObjectComparatorByOrderTest, ParsesOrderingTexts) {
    struct Case {
        const wchar_t *text;
        const wchar_t *written; // null: the text is refused
        int32_t line;
    };
    // Accepted texts show the normal form: a leading + and a trailing comma are dropped, while a -
    // sign and ../ steps are kept. Refused texts report one line for whitespace anywhere in the
    // text and another line for every other malformed form.
    const Case cases[] = {
        {L"", L"", 0},
        {L"order,", L"order", 0},
        {L"+order,-../../z", L"order,-../../z", 0},
        {L"index,-../order", L"index,-../order", 0},
        {L"a1b2", L"a1b2", 0},
        {L",order", nullptr, 64},
        {L"order,,z", nullptr, 64},
        {L"-", nullptr, 64},
        {L"../", nullptr, 64},
        {L"or der", nullptr, 64},
        {L"a_b", nullptr, 64},
        {L"1a", nullptr, 64},
        {L" order", nullptr, 44},
        {L"order, z", nullptr, 44},
        {L"order,\tz", nullptr, 44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << MStringCRef(c.text).toUtf8());
        if (c.written) {
            EXPECT_EQ(comparatorFor(c.text).toString(), MStringCRef(c.written));
        } else {
            // errorOf runs the call and yields the exception's code and line as a pair for
            // comparison.
            const auto error = errorOf([&] { comparatorFor(c.text); });
            EXPECT_EQ(error,
                      std::make_pair(int32_t(MetaStoreException::notFoundOrMalformed), c.line));
        }
    }
}

TEST(MetaObjectComparatorByOrderTest, ComparesEntryByEntry) {
    const auto three = item(3, 1.0);
    const auto seven = item(7, 1.0);
    const auto sevenHigh = item(7, 2.0);
    // An entry decides only when its values differ; a - entry reverses that entry, so 7 comes
    // before 3.
    EXPECT_TRUE(comparatorFor(L"order").compare(three, seven));
    EXPECT_FALSE(comparatorFor(L"order").compare(seven, three));
    EXPECT_TRUE(comparatorFor(L"-order").compare(seven, three));
    // Equal orders fall through to value, which descends, so the item with 2.0 comes first.
    EXPECT_TRUE(comparatorFor(L"order,-value").compare(sevenHigh, seven));
    // An empty text has no entries, so neither object is less than the other.
    EXPECT_FALSE(comparatorFor(L"").compare(three, seven));
    EXPECT_FALSE(comparatorFor(L"").compare(seven, three));
    // A missing attribute ends the comparison: later entries are not consulted.
    const auto folder = MSimpleSharedPointer<MetaObject>(new Folder());
    EXPECT_FALSE(comparatorFor(L"value,order").compare(folder, three));
    EXPECT_FALSE(comparatorFor(L"value,order").compare(three, folder));
    // Values that do not order (NaN) count as equal and fall through to the next entry.
    const auto notANumber = item(1, std::numeric_limits<double>::quiet_NaN());
    // NaN against 1.0 is neither less nor greater, so order decides: 1 is less than 3.
    EXPECT_TRUE(comparatorFor(L"value,order").compare(notANumber, three));
}

using MetaObjectComparatorByOrderStoreTest = StoreFixture;

TEST_F(MetaObjectComparatorByOrderStoreTest, ReadsParentsFromTheStore) {
    // The text climbs to each item's parent in the store and compares the parents' order before
    // the items' own order.
    const Reference low = putFolder(Reference(), 1);
    const Reference high = putFolder(Reference(), 2);
    const auto a = item(9, 0.0, high);
    const auto b = item(1, 0.0, low);
    const auto comparator = comparatorFor(L"../order,order", store);
    EXPECT_TRUE(comparator.compare(b, a));
    EXPECT_FALSE(comparator.compare(a, b));
    // A parent that is not in the store makes the answer false both ways.
    const auto lost = item(0, 0.0, Reference(Folder::type, 0x6600000000000001LL));
    EXPECT_FALSE(comparator.compare(lost, a));
    EXPECT_FALSE(comparator.compare(a, lost));
}

TEST(StableMergeSortTest, KeepsEqualElementsInOrder) {
    MSimpleVector<std::pair<int, int>> pairs;
    // Each pair keeps its original position as second, so stability shows as increasing seconds
    // within each run of equal keys.
    const int keys[] = {3, 1, 2, 1, 3, 0, 2, 1};
    for (int i = 0; i < 8; ++i) {
        pairs.append({keys[i], i});
    }
    stableMergeSort(pairs, [](const auto &a, const auto &b) { return a.first < b.first; });
    for (uint32_t i = 1; i < pairs.size(); ++i) {
        EXPECT_TRUE(pairs[i - 1].first < pairs[i].first || (pairs[i - 1].first == pairs[i].first &&
                                                            pairs[i - 1].second < pairs[i].second));
    }
}

TEST(StableMergeSortTest, StaysInRangeWithAComparatorThatIsNoOrder) {
    // Answers at random, contradicting itself: the result must still be a permutation.
    std::mt19937 random(7);
    // Lengths run from empty to 1000 and include lengths that are not powers of two.
    for (uint32_t length : {0u, 1u, 2u, 17u, 64u, 1000u}) {
        MSimpleVector<uint32_t> values;
        for (uint32_t i = 0; i < length; ++i) {
            values.append(i);
        }
        stableMergeSort(values, [&](uint32_t, uint32_t) { return random() % 2 == 0; });
        // Sorting a copy with std::sort and finding exactly 0 to length - 1 shows that no element
        // was lost or duplicated.
        std::vector<uint32_t> sorted(values.begin(), values.end());
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < length; ++i) {
            ASSERT_EQ(sorted[i], i);
        }
    }
}

TEST(StableMergeSortTest, SortsObjectsWithUnorderedValuesSafely) {
    MSimpleVector<MSimpleSharedPointer<MetaObject>> objects;
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        // Every fifth value is NaN, which makes the comparator inconsistent; the checks afterwards
        // only require that all 300 items survive.
        const double value = i % 5 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                        : static_cast<double>(random() % 20);
        objects.append(item(i, value));
    }
    const auto comparator = comparatorFor(L"value");
    stableMergeSort(objects,
                    [&](const auto &a, const auto &b) { return comparator.compare(a, b); });
    ASSERT_EQ(objects.size(), 300u);
    std::vector<int32_t> orders;
    for (const auto &object : objects) {
        // The orders were 0 to 299, one per item, so they identify each object after the sort.
        orders.push_back(object->getAttribute(0).getInteger());
    }
    std::sort(orders.begin(), orders.end());
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(orders[i], i);
    }
}

} // namespace
