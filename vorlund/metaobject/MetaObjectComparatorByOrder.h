// Puts meta-objects in the order an ordering text names ("order", "-z", "index,-../order"):
// attributes compared in turn, ascending or descending, optionally read some parents up.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MStringCRef.h"

#include <cstdint>
#include <string>

namespace vorlund {

class MetaObject;
class MetaObjectStore;
class Transaction;

class MetaObjectComparatorByOrder {
public:
    struct OrderingEntry {
        std::string attribute;
        bool ascending = true;
        int32_t parentLevels = 0;
    };

    // Parses the text; throws 0x40000023 when it is malformed. Parents are fetched from the
    // store within the transaction (which may be empty).
    MetaObjectComparatorByOrder(const MSimpleSharedPointer<MetaObjectStore> &store,
                                const MSimpleSharedPointer<Transaction> &transaction,
                                const MStringCRef &ordering);

    // True when `a` sorts strictly before `b`. Never throws: an entry whose values cannot be
    // compared counts as equal, and a missing attribute or parent makes the answer false.
    // Not a strict weak order for such objects, so sort with stableMergeSort.
    bool compare(MSimpleSharedPointer<MetaObject> a, MSimpleSharedPointer<MetaObject> b) const;

    // The entries joined by ",": "-" for descending, "../" per parent level, the name.
    MStringCRef toString() const;

    const MSimpleVector<OrderingEntry> &getEntries() const noexcept { return _entries; }

private:
    // The entry's answer: -1 a first, 1 b first, 0 equal, 2 end the comparison with false.
    int compareEntry(const OrderingEntry &entry, MSimpleSharedPointer<MetaObject> a,
                     MSimpleSharedPointer<MetaObject> b) const;

    MSimpleSharedPointer<MetaObjectStore> _store;
    MSimpleSharedPointer<Transaction> _transaction;
    MSimpleVector<OrderingEntry> _entries;
};

} // namespace vorlund
