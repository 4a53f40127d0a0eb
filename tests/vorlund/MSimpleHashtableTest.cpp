#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleHashSet.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/Reference.h"

#include "tests/support/HashTableRemovalCheck.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace vorlund;

namespace {

using IdTable = MSimpleHashtable<MUniqueId, int>;

TEST(MHashTest, IdentifierHashes) {
    struct Case {
        const char *text;
        uint32_t hash;
    } cases[] = {{"", 0}, {"a", 97}, {"ab", 583}, {"\xff", 0xffffffffu}};
    for (const auto &c : cases) {
        EXPECT_EQ(MHash<MIdentifierCRef>()(MIdentifierCRef(c.text)), c.hash) << c.text;
    }
}

TEST(MHashTest, ReferenceHashFollowsItsForm) {
    MHash<Reference> hash;
    EXPECT_EQ(hash(Reference(7, "GLWindow", 0x1234567800000005)), 5u);
    EXPECT_EQ(hash(Reference(0x100000002, "", 0)), 2u);
    EXPECT_EQ(hash(Reference(1, "ab", 0)), 583u);
}

TEST(MSimpleHashtableTest, FourthKeyOfAFourSlotTableGrowsIt) {
    IdTable table;
    for (MUniqueId key : {0, 1, 2}) {
        table[key] = static_cast<int>(key);
    }
    EXPECT_EQ(table.capacity(), 4u);
    table[3] = 3;
    EXPECT_EQ(table.capacity(), 8u);
    EXPECT_EQ(table.size(), 4u);
    for (MUniqueId key : {0, 1, 2, 3}) {
        ASSERT_NE(table.findValue(key), nullptr);
        EXPECT_EQ(*table.findValue(key), key);
    }
}

TEST(MSimpleHashtableTest, CollisionWrapsAndRaisesTheHomeProbeCount) {
    IdTable table;
    table[3] = 30; // home slot 3
    table[7] = 70; // home slot 3 again: wraps to slot 0 at distance 2
    EXPECT_EQ(table.capacity(), 4u);
    EXPECT_EQ(table.probeCountAt(3), 2);
    EXPECT_EQ(table.probeCountAt(0), 1);
    EXPECT_EQ(table.slotAt(0)->key, 7);
    EXPECT_EQ(*table.findValue(7), 70);
    // A key whose home is slot 0 is not found by walking from slot 3.
    EXPECT_EQ(table.findValue(4), nullptr);
}

TEST(MSimpleHashtableTest, MissingKeyInsertsTheDefaultValue) {
    MSimpleHashtable<MIdentifierCRef, MStringCRef> table;
    EXPECT_TRUE(table["absent"].empty());
    EXPECT_EQ(table.size(), 1u);
    EXPECT_FALSE(table.remove("other"));
    EXPECT_TRUE(table.remove("absent"));
    EXPECT_TRUE(table.empty());
}

// Removal rebuilds the table, so every remaining key must still be found whatever was removed.
TEST(MSimpleHashtableTest, EveryKeyIsFoundAfterAnyRemoval) {
    std::mt19937_64 random(42);
    for (int round = 0; round < 50; ++round) {
        IdTable table;
        std::set<MUniqueId> keys;
        const int count = 1 + static_cast<int>(random() % 60);
        while (static_cast<int>(keys.size()) < count) {
            // Few distinct low bits, so that many keys share home slots.
            keys.insert(static_cast<MUniqueId>((random() % 16) | (random() << 8)));
        }
        for (MUniqueId key : keys) {
            table[key] = static_cast<int>(key & 0xffff);
        }
        while (!keys.empty()) {
            auto victim = keys.begin();
            std::advance(victim, static_cast<long>(random() % keys.size()));
            ASSERT_TRUE(table.remove(*victim));
            keys.erase(victim);
            ASSERT_EQ(table.size(), keys.size());
            for (MUniqueId key : keys) {
                ASSERT_NE(table.findValue(key), nullptr) << "round " << round;
                ASSERT_EQ(*table.findValue(key), static_cast<int>(key & 0xffff));
            }
        }
    }
}

// A rebuild meets the keys of a run that wraps past the last slot from slot 0 on, out of their
// probing order; a removal anywhere else must re-place them as the rebuild does.
TEST(MSimpleHashtableTest, RemovalElsewhereReordersTheWrappingRunAsARebuildWould) {
    IdTable table;
    table[3] = 30; // slot 3
    table[7] = 70; // home slot 3, wraps to slot 0
    table[1] = 10; // slot 1
    ASSERT_EQ(table.slotAt(0)->key, 7);
    table.remove(1);
    EXPECT_EQ(table.slotAt(3)->key, 7);
    EXPECT_EQ(table.slotAt(0)->key, 3);
    EXPECT_EQ(table.probeCountAt(3), 2);
    EXPECT_EQ(table.probeCountAt(0), 1);
    EXPECT_EQ(table.probeCountAt(1), 0);
}

// After every removal the slot array equals the one a full rebuild gives, over random inserts and
// removals of keys that crowd the first slots, wrap past the last one, form runs longer than a
// removal re-places, or spread out (fuzz_hashtable_removal runs many more).
TEST(MSimpleHashtableTest, RemovalGivesTheFullRebuildsSlotArray) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> operations(2000);
        for (auto &byte : operations) {
            byte = static_cast<uint8_t>(random());
        }
        // Later rounds remove more than they insert, so tables also shrink to empty.
        if (seed % 2 == 0) {
            for (size_t at = operations.size() / 2; at < operations.size(); at += 3) {
                operations[at] |= 0xa0;
            }
        }
        EXPECT_EQ(tablecheck::checkRemovals(operations.data(), operations.size()), "")
            << "seed " << seed;
    }
}

TEST(MSimpleHashtableTest, IterationVisitsEveryEntryOnceAndCopiesAreDeep) {
    MSimpleHashtable<MUniqueId, MStringCRef> table;
    for (MUniqueId key = 1; key <= 20; ++key) {
        table[key] = MStringCRef(std::to_wstring(key));
    }
    MSimpleHashtable<MUniqueId, MStringCRef> copy = table;
    table.remove(5);
    std::set<MUniqueId> seen;
    for (auto &entry : copy) {
        EXPECT_TRUE(seen.insert(entry.key).second);
        EXPECT_EQ(entry.value.text(), std::to_wstring(entry.key));
    }
    EXPECT_EQ(seen.size(), 20u);
    auto position = copy.find(6);
    ASSERT_NE(position, copy.end());
    copy.erase(position);
    EXPECT_FALSE(copy.contains(6));
    EXPECT_TRUE(copy.contains(5));
}

TEST(MSimpleHashSetTest, EqualReferencesWithOtherClassNamesAreOneKey) {
    MSimpleHashSet<Reference> set;
    EXPECT_TRUE(set.insert(Reference(7, "GLWindow", 5)));
    EXPECT_FALSE(set.insert(Reference(9, "GLText", 5)));
    EXPECT_EQ(set.size(), 1u);
    // The stored key was assigned from the second one.
    EXPECT_EQ(set.begin()->key.type.text(), "GLText");
    EXPECT_TRUE(set.contains(Reference(1, "Anything", 5)));
}

} // namespace
