// The transaction of the in-memory container: commit applies every record or none of them.
#pragma once

#include "vorlund/metaobject/impl/TransactionImpl.h"

namespace vorlund {

class StructMetaObjectContainerImpl;

class StructTransactionImpl : public TransactionImpl {
public:
    StructTransactionImpl(const MSimpleSharedPointer<MetaObjectStore> &store,
                          StructMetaObjectContainerImpl &container,
                          const MSimpleSharedPointer<Context> &context, int32_t mode);
    ~StructTransactionImpl() override;

    // Applies every record in order and tells the listeners. When a record cannot be applied,
    // nothing is applied, no listener is called, the exception passes and the transaction stays
    // open with its records, so that the caller's rollback discards them.
    void commit() override;
    // Forgets the records of an open transaction; a committed one ignores it.
    void rollback() override;

private:
    void releaseModeLock();

    StructMetaObjectContainerImpl &_structContainer;
    bool _holdsModeLock = false;
};

} // namespace vorlund
