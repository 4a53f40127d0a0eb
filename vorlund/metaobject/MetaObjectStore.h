// The public interface of a store of meta-objects. Every write goes through a transaction; the
// forms without a transaction argument make, commit (or, for reads, roll back) one of their own.
// An empty transaction handle stands for no transaction.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MetaObjectList.h"
#include "vorlund/metaobject/MetaStoreView.h"

#include <cstdint>

namespace vorlund {

class MCriterion;
class MetaObject;
class MetaObjectMetaModel;
class StoreListener;
class Transaction;
class Context;
class InPlaceWriteGuard;

class MetaObjectStore : public MetaStoreView {
public:
    // Transaction modes: the default takes no lock; the exclusive one holds the store's
    // transaction mutex from creation to commit or rollback.
    static constexpr int32_t defaultMode = 0x20000;
    static constexpr int32_t exclusiveMode = 0x40000;

    using TransactionHandle = MSimpleSharedPointer<Transaction>;
    using ObjectHandle = MSimpleSharedPointer<MetaObject>;

    // Assigns a copy of the stored object into `object`; leaves it alone when there is none.
    virtual void get(const Reference &reference, MetaObject &object) = 0;
    // A copy of the stored object, empty when there is none.
    virtual ObjectHandle get(const Reference &reference) = 0;
    // Copies of the objects of `classReference` (none: every class that may stand under the
    // parent) below `parent` (none: anywhere; a model: top level) that `criterion` accepts,
    // sorted by `ordering` and cut to `first` and `count` (-1: all).
    virtual MetaObjectList query(const Reference &parent, const Reference &classReference,
                                 bool parentRequired, const MCriterion &criterion, int32_t first,
                                 int32_t count, const MStringCRef &ordering) = 0;
    virtual int32_t count(const Reference &parent, const Reference &classReference,
                          bool parentRequired, const MCriterion &criterion) = 0;
    virtual MSimpleSharedPointer<MetaObjectMetaModel> getMetaModel() = 0;
    virtual void setMetaModel(const MSimpleSharedPointer<MetaObjectMetaModel> &metaModel) = 0;
    virtual TransactionHandle createTransaction() = 0;
    virtual TransactionHandle createTransaction(const MSimpleSharedPointer<Context> &context) = 0;
    virtual TransactionHandle createTransaction(const MSimpleSharedPointer<Context> &context,
                                                int32_t mode) = 0;

    // Reads as seen from inside a transaction: its own writes laid over the committed state.
    virtual void get(const TransactionHandle &transaction, const Reference &reference,
                     MetaObject &object) = 0;
    virtual MetaObjectList query(const TransactionHandle &transaction, const Reference &parent,
                                 const Reference &classReference, bool parentRequired,
                                 const MCriterion &criterion, int32_t first, int32_t count,
                                 const MStringCRef &ordering) = 0;
    virtual ObjectHandle get(const TransactionHandle &transaction, const Reference &reference) = 0;
    virtual int32_t count(const TransactionHandle &transaction, const Reference &parent,
                          const Reference &classReference, bool parentRequired,
                          const MCriterion &criterion) = 0;

    // Inserts the object, or updates the stored one with its instance id. An object without id
    // gets a new one, written into the caller's object.
    virtual void put(MetaObject &object) = 0;
    virtual void put(const TransactionHandle &transaction, MetaObject &object) = 0;
    virtual void putAll(const MetaObjectList &objects) = 0;
    virtual void putAll(const TransactionHandle &transaction, const MetaObjectList &objects) = 0;
    virtual void put(const ObjectHandle &object) = 0;
    virtual void put(const TransactionHandle &transaction, const ObjectHandle &object) = 0;

    // Removes the object and its whole subtree.
    virtual void remove(MetaObject &object) = 0;
    virtual void remove(const Reference &reference) = 0;
    virtual void remove(const ObjectHandle &object) = 0;
    virtual void removeAll(const MetaObjectList &objects) = 0;
    virtual void remove(const TransactionHandle &transaction, const Reference &reference) = 0;
    virtual void remove(const TransactionHandle &transaction, const ObjectHandle &object) = 0;
    virtual void removeAll(const TransactionHandle &transaction, const MetaObjectList &objects) = 0;

    // Listeners are called in the order of registration; a listener added twice is called twice.
    virtual void addStoreListener(const MSimpleSharedPointer<StoreListener> &listener) = 0;
    virtual void removeStoreListener(const MSimpleSharedPointer<StoreListener> &listener) = 0;

    // Code outside transactions may write stored objects in place under a lock the store does
    // not own; every store asks its attached guards to hold that lock around its own reads of
    // a stored object. Guards are attached and detached while no other thread uses the store,
    // like listeners.
    virtual void addInPlaceWriteGuard(InPlaceWriteGuard *guard) = 0;
    virtual void removeInPlaceWriteGuard(InPlaceWriteGuard *guard) = 0;
};

} // namespace vorlund
