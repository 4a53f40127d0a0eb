// A store that is also a store listener, with the container operations: transaction listeners,
// instance ids, the transaction-listener notifications, and the read filter and write vetoes.
#pragma once

#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/StoreListener.h"

namespace vorlund {

class TransactionListener;

class MetaObjectContainer : public MetaObjectStore, public StoreListener {
public:
    // Registers the container's own listener part through a handle that does not own it.
    virtual void addSelfAsListener() = 0;
    // Kept for the place of the operation in the interface; nothing calls it.
    virtual void reserved() = 0;
    virtual void
    addTransactionListener(const MSimpleSharedPointer<TransactionListener> &listener) = 0;
    virtual void
    removeTransactionListener(const MSimpleSharedPointer<TransactionListener> &listener) = 0;
    // Writes a new random instance id into the object's own Reference.
    virtual void newInstanceId(const ObjectHandle &object) = 0;
    virtual void fireTransactionStarted(const TransactionHandle &transaction) = 0;
    virtual void fireTransactionCommitting(const TransactionHandle &transaction) = 0;
    virtual void fireTransactionRolledBack(const TransactionHandle &transaction) = 0;
    virtual MetaObjectList copyResult(const TransactionHandle &transaction,
                                      const MetaObjectList &objects) = 0;
    virtual ObjectHandle filterObject(const TransactionHandle &transaction,
                                      const ObjectHandle &object) = 0;
    virtual bool allowInsert(const TransactionHandle &transaction,
                             const ObjectHandle &newObject) = 0;
    virtual bool allowUpdate(const TransactionHandle &transaction, const ObjectHandle &newObject,
                             const ObjectHandle &storedObject) = 0;
    virtual bool allowRemove(const TransactionHandle &transaction, const ObjectHandle &object) = 0;
};

} // namespace vorlund
