// Differential check of hash-table removal: drives a table with inserts and removals read from a
// byte string and, after every removal, compares its slot array (probe counts, keys, values) with
// a reference table that removes by a full rebuild. Shared by the plain test and the fuzz target.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MUniqueId.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace vorlund::detail {

struct MOpenAddressingTestAccess {
    template <class Entry, class Key, class Hash, class Equal>
    static void removeByRebuild(MOpenAddressing<Entry, Key, Hash, Equal> &table, const Key &key) {
        table.removeSlotByRebuild(table.lookup(key));
    }
};

} // namespace vorlund::detail

namespace vorlund::tablecheck {

using LayoutTable = MSimpleHashtable<MUniqueId, MStringCRef>;

// The first difference between two tables' slot arrays, or an empty text.
inline std::string layoutDifference(const LayoutTable &actual, const LayoutTable &expected) {
    std::ostringstream difference;
    if (actual.capacity() != expected.capacity() || actual.size() != expected.size()) {
        difference << "capacity/size " << actual.capacity() << "/" << actual.size()
                   << " != " << expected.capacity() << "/" << expected.size();
        return difference.str();
    }
    for (uint32_t slot = 0; slot < actual.capacity(); ++slot) {
        const int32_t probes = actual.probeCountAt(slot);
        if (probes != expected.probeCountAt(slot)) {
            difference << "slot " << slot << " probe count " << probes
                       << " != " << expected.probeCountAt(slot);
            return difference.str();
        }
        if (probes > 0 && (actual.slotAt(slot)->key != expected.slotAt(slot)->key ||
                           actual.slotAt(slot)->value != expected.slotAt(slot)->value)) {
            difference << "slot " << slot << " key " << actual.slotAt(slot)->key
                       << " != " << expected.slotAt(slot)->key;
            return difference.str();
        }
    }
    return {};
}

// Keys whose low 32 bits (the hash) crowd the first slots, the last slots (runs that wrap past
// the last slot), one home slot (runs longer than a removal re-places), or spread over all.
inline MUniqueId layoutKey(uint8_t shape, uint32_t serial, uint32_t bits) {
    uint32_t low = bits;
    switch (shape & 3) {
    case 0:
        low = bits & 15;
        break;
    case 1:
        low = 0xfffffff0u | (bits & 15);
        break;
    case 2:
        low = 0x40;
        break;
    default:
        break;
    }
    return (static_cast<MUniqueId>(serial) << 32) | low;
}

// Runs the operations a byte string describes; returns the first difference from the full
// rebuild, or an empty text. Per operation one byte: below 0xa0 an insert of a key of shape
// (byte & 3) with the next two bytes as its hash bits; otherwise, and when the table holds its
// most keys, the removal of the present key the next byte picks (or of an absent key when the
// table is empty).
inline std::string checkRemovals(const uint8_t *bytes, size_t size) {
    constexpr size_t maximumKeys = 128;
    // The table under test and the reference, which is only ever changed by the same inserts
    // and by removals through a full rebuild.
    LayoutTable table;
    LayoutTable expected;
    std::vector<MUniqueId> present;
    uint32_t serial = 0;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? bytes[at++] : 0; };
    while (at < size) {
        const uint8_t operation = next();
        // A bounded table keeps every input quick; long runs still form (a quarter of the keys
        // share one home slot).
        if (operation < 0xa0 && present.size() < maximumKeys) {
            const uint32_t bits = next() | (static_cast<uint32_t>(next()) << 8);
            const MUniqueId key = layoutKey(operation, ++serial, bits * 0x9e3779b1u);
            const MStringCRef value(std::to_wstring(key));
            table[key] = value;
            expected[key] = value;
            present.push_back(key);
            continue;
        }
        const uint8_t pick = next();
        if (present.empty()) {
            if (table.remove(pick)) {
                return "an absent key was removed";
            }
            continue;
        }
        const size_t index = pick % present.size();
        const MUniqueId key = present[index];
        present[index] = present.back();
        present.pop_back();
        detail::MOpenAddressingTestAccess::removeByRebuild(expected, key);
        if (!table.remove(key)) {
            return "a present key was not removed";
        }
        std::string difference = layoutDifference(table, expected);
        if (!difference.empty()) {
            return "after removing " + std::to_string(key) + " at byte " + std::to_string(at) +
                   ": " + difference;
        }
    }
    for (MUniqueId key : present) {
        if (!table.contains(key)) {
            return "key " + std::to_string(key) + " lost";
        }
    }
    return {};
}

} // namespace vorlund::tablecheck
