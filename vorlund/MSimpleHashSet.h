// The framework's hash set: the hash table's algorithm with keys only.
#pragma once

#include "vorlund/MHash.h"
#include "vorlund/MOpenAddressing.h"

#include <functional>

namespace vorlund {

template <class K> struct MSimpleHashSetEntry {
    int32_t probeCount = 0;
    K key;
};

template <class K, class H = MHash<K>, class E = std::equal_to<K>>
class MSimpleHashSet : public detail::MOpenAddressing<MSimpleHashSetEntry<K>, K, H, E> {
    using Base = detail::MOpenAddressing<MSimpleHashSetEntry<K>, K, H, E>;

public:
    // Adds an absent key; a present key is assigned from the given one (equal keys need not be
    // identical) and nothing is added. Reports whether the key was added.
    bool insert(const K &key) {
        if (auto *entry = this->lookup(key)) {
            entry->key = key;
            return false;
        }
        this->insertAbsent(key);
        return true;
    }
};

} // namespace vorlund
