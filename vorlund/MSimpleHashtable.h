// The framework's key-value hash table (open addressing, linear probing). Small tables are the
// norm: listeners per object, nodes per store, attributes per transaction.
#pragma once

#include "vorlund/MHash.h"
#include "vorlund/MOpenAddressing.h"

#include <functional>

namespace vorlund {

template <class K, class V> struct MSimpleHashMapEntry {
    int32_t probeCount = 0;
    K key;
    V value;
};

template <class K, class V, class H = MHash<K>, class E = std::equal_to<K>>
class MSimpleHashtable : public detail::MOpenAddressing<MSimpleHashMapEntry<K, V>, K, H, E> {
    using Base = detail::MOpenAddressing<MSimpleHashMapEntry<K, V>, K, H, E>;

public:
    using entry_type = MSimpleHashMapEntry<K, V>;

    // The value of a key, inserted with V's default value when the key is absent.
    V &operator[](const K &key) {
        if (entry_type *entry = this->lookup(key)) {
            return entry->value;
        }
        entry_type *entry = this->insertAbsent(key);
        new (&entry->value) V();
        return entry->value;
    }

    // The value of a key, or null when absent.
    V *findValue(const K &key) const {
        entry_type *entry = this->lookup(key);
        return entry ? &entry->value : nullptr;
    }
};

} // namespace vorlund
