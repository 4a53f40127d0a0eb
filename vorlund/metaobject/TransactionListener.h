// A listener consulted while a transaction runs: it hears of the transaction's start, commit and
// rollback, may hide or replace objects that reads return, and may veto writes.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"

namespace vorlund {

class MetaObject;
class Transaction;

class TransactionListener {
public:
    virtual ~TransactionListener() = default;

    virtual void transactionStarted(const MSimpleSharedPointer<Transaction> &transaction) = 0;
    virtual void transactionCommitting(const MSimpleSharedPointer<Transaction> &transaction) = 0;
    virtual void transactionRolledBack(const MSimpleSharedPointer<Transaction> &transaction) = 0;
    // The same object, another one, or an empty handle to hide it.
    virtual MSimpleSharedPointer<MetaObject>
    filterObject(const MSimpleSharedPointer<Transaction> &transaction,
                 const MSimpleSharedPointer<MetaObject> &object) = 0;
    virtual bool allowInsert(const MSimpleSharedPointer<Transaction> &transaction,
                             const MSimpleSharedPointer<MetaObject> &newObject) = 0;
    virtual bool allowUpdate(const MSimpleSharedPointer<Transaction> &transaction,
                             const MSimpleSharedPointer<MetaObject> &newObject,
                             const MSimpleSharedPointer<MetaObject> &storedObject) = 0;
    virtual bool allowRemove(const MSimpleSharedPointer<Transaction> &transaction,
                             const MSimpleSharedPointer<MetaObject> &object) = 0;
};

} // namespace vorlund
