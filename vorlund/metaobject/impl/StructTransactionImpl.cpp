/*
 * Ties the container's mode lock to the transaction's lifetime. The constructor takes the lock,
 * and releaseModeLock gives it back once, guarded by a flag. Commit raises the committing event,
 * applies every record as one step, marks the transaction finished and drops the lock before
 * telling the store listeners. When the apply throws, the transaction stays open, and rollback,
 * called by the caller or by the destructor, clears the records and releases the lock.
 */
#include "vorlund/metaobject/impl/StructTransactionImpl.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"

namespace vorlund {

StructTransactionImpl::StructTransactionImpl(const MSimpleSharedPointer<MetaObjectStore> &store,
                                             StructMetaObjectContainerImpl &container,
                                             const MSimpleSharedPointer<Context> &context,
                                             int32_t transactionMode)
    : TransactionImpl(store, container, context, transactionMode), _structContainer(container) {
    // The flag is set only after lock returns, so releaseModeLock never unlocks a lock that was
    // not taken.
    _structContainer.lock(_mode);
    _holdsModeLock = true;
}

StructTransactionImpl::~StructTransactionImpl() {
    // A transaction destroyed without commit is rolled back here; after a commit, rollback returns
    // at once.
    rollback();
}

void StructTransactionImpl::commit() {
    if (_finished) {
        throw MetaStoreException(MetaStoreException::transactionFinished,
                                 "vorlund/metaobject/impl/TransactionImpl", 149);
    }
    // Raised before any record is applied, so a listener that throws here leaves the store
    // untouched and the transaction open.
    _container.fireTransactionCommitting(nonOwningSelf());
    // Throws before anything is applied when one record cannot be: the transaction stays open.
    _structContainer.applyRecords(_objects, _kinds, _nodes);
    _finished = true;
    releaseModeLock();
    // With no lock held, so that listeners may commit transactions of their own.
    notifyStoreListeners();
}

void StructTransactionImpl::rollback() {
    if (_finished) {
        return;
    }
    clearRecords();
    // A throwing listener is ignored, so the mode lock below is still released.
    try {
        _container.fireTransactionRolledBack(nonOwningSelf());
    } catch (...) {
    }
    releaseModeLock();
}

void StructTransactionImpl::releaseModeLock() {
    if (_holdsModeLock) {
        _holdsModeLock = false;
        _structContainer.unlock(_mode);
    }
}

} // namespace vorlund
