#include "vorlund/metaobject/impl/StructTransactionImpl.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"

namespace vorlund {

StructTransactionImpl::StructTransactionImpl(const MSimpleSharedPointer<MetaObjectStore> &store,
                                             StructMetaObjectContainerImpl &container,
                                             const MSimpleSharedPointer<Context> &context,
                                             int32_t transactionMode)
    : TransactionImpl(store, container, context, transactionMode), structContainer(container) {
    structContainer.lock(mode);
    holdsModeLock = true;
}

StructTransactionImpl::~StructTransactionImpl() {
    rollback();
}

void StructTransactionImpl::commit() {
    if (finished) {
        throw MetaStoreException(MetaStoreException::transactionFinished,
                                 "vorlund/metaobject/impl/TransactionImpl", 149);
    }
    container.fireTransactionCommitting(nonOwningSelf());
    // Throws before anything is applied when one record cannot be: the transaction stays open.
    structContainer.applyRecords(objects, kinds, nodes);
    finished = true;
    releaseModeLock();
    // With no lock held, so that listeners may commit transactions of their own.
    notifyStoreListeners();
}

void StructTransactionImpl::rollback() {
    if (finished) {
        return;
    }
    clearRecords();
    try {
        container.fireTransactionRolledBack(nonOwningSelf());
    } catch (...) {
    }
    releaseModeLock();
}

void StructTransactionImpl::releaseModeLock() {
    if (holdsModeLock) {
        holdsModeLock = false;
        structContainer.unlock(mode);
    }
}

} // namespace vorlund
