// A unit of writes to one store: recorded first, applied together at commit, then told to the
// store's listeners. Releasing an open transaction rolls it back.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/metaobject/Context.h"

#include <cstdint>

namespace vorlund {

class MetaObjectStore;

class Transaction : public Context {
public:
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // The store that made the transaction, through a handle that does not own it.
    virtual MSimpleSharedPointer<MetaObjectStore> getStore() const = 0;
    virtual MUniqueId getId() const = 0;
    virtual int32_t getMode() const = 0;

protected:
    Transaction() = default;
    // The transaction's attribute set starts as a copy of the context's.
    explicit Transaction(const MSimpleSharedPointer<AttributeSet> &context) : Context(context) {}
};

} // namespace vorlund
