// The store operations that only delegate (the forms without transaction make their own), the
// listener lists, the container operations and the argument checks of queries and counts. The
// storage itself is StructMetaObjectContainerImpl.
#pragma once

#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/metaobject/MetaObjectContainer.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/StoreListener.h"
#include "vorlund/metaobject/TransactionListener.h"

namespace vorlund {

// Abstract: getFiltered and queryClassObjects are pure virtual, so a storage subclass must supply
// them. Because it also overrides objectsAdded, objectsChanged and objectsRemoved, the container
// can act as a listener on its own store.
class MetaObjectContainerImpl : public MetaObjectContainer {
public:
    using StoreListenerHandle = MSimpleSharedPointer<StoreListener>;
    using TransactionListenerHandle = MSimpleSharedPointer<TransactionListener>;

    using MetaObjectStore::count;
    using MetaObjectStore::get;
    using MetaObjectStore::put;
    using MetaObjectStore::putAll;
    using MetaObjectStore::query;
    using MetaObjectStore::remove;
    using MetaObjectStore::removeAll;

    void get(const Reference &reference, MetaObject &object) override;
    ObjectHandle get(const Reference &reference) override;
    // Callers in this document ask for the whole store by passing parent none, parentRequired
    // false, first 0 and count -1.
    MetaObjectList query(const Reference &parent, const Reference &classReference,
                         bool parentRequired, const MCriterion &criterion, int32_t first,
                         int32_t count, const MStringCRef &ordering) override;
    int32_t count(const Reference &parent, const Reference &classReference, bool parentRequired,
                  const MCriterion &criterion) override;
    MSimpleSharedPointer<MetaObjectMetaModel> getMetaModel() override;
    // The meta model is kept in _metaModel, which is guarded by _metaModelMutex.
    void setMetaModel(const MSimpleSharedPointer<MetaObjectMetaModel> &newMetaModel) override;

    void get(const TransactionHandle &transaction, const Reference &reference,
             MetaObject &object) override;
    MetaObjectList query(const TransactionHandle &transaction, const Reference &parent,
                         const Reference &classReference, bool parentRequired,
                         const MCriterion &criterion, int32_t first, int32_t count,
                         const MStringCRef &ordering) override;
    ObjectHandle get(const TransactionHandle &transaction, const Reference &reference) override;
    int32_t count(const TransactionHandle &transaction, const Reference &parent,
                  const Reference &classReference, bool parentRequired,
                  const MCriterion &criterion) override;

    // The object is taken by non-const reference, so an implementation may change it while storing
    // it.
    void put(MetaObject &object) override;
    void put(const TransactionHandle &transaction, MetaObject &object) override;
    void putAll(const MetaObjectList &objects) override;
    void putAll(const TransactionHandle &transaction, const MetaObjectList &objects) override;
    void put(const ObjectHandle &object) override;

    void remove(MetaObject &object) override;
    void remove(const Reference &reference) override;
    void remove(const ObjectHandle &object) override;
    void removeAll(const MetaObjectList &objects) override;
    void remove(const TransactionHandle &transaction, const ObjectHandle &object) override;
    void removeAll(const TransactionHandle &transaction, const MetaObjectList &objects) override;

    void addStoreListener(const StoreListenerHandle &listener) override;
    void removeStoreListener(const StoreListenerHandle &listener) override;

    void addSelfAsListener() override;
    // Does nothing.
    void reserved() override {}
    void addTransactionListener(const TransactionListenerHandle &listener) override;
    void removeTransactionListener(const TransactionListenerHandle &listener) override;
    void newInstanceId(const ObjectHandle &object) override;
    void fireTransactionStarted(const TransactionHandle &transaction) override;
    void fireTransactionCommitting(const TransactionHandle &transaction) override;
    void fireTransactionRolledBack(const TransactionHandle &transaction) override;
    // Takes the transaction along with the objects, so the result may depend on the transaction.
    MetaObjectList copyResult(const TransactionHandle &transaction,
                              const MetaObjectList &objects) override;
    ObjectHandle filterObject(const TransactionHandle &transaction,
                              const ObjectHandle &object) override;
    bool allowInsert(const TransactionHandle &transaction, const ObjectHandle &newObject) override;
    // Gets both the new and the stored object, so a check can compare them. A false return from
    // any allow method is a refusal.
    bool allowUpdate(const TransactionHandle &transaction, const ObjectHandle &newObject,
                     const ObjectHandle &storedObject) override;
    bool allowRemove(const TransactionHandle &transaction, const ObjectHandle &object) override;

    // The container's own listener part: model objects added reach modelObjectAdded.
    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override;
    // Only additions reach modelObjectAdded. Changes and removals on the container's own store are
    // ignored here.
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &, const MetaObjectList &,
                        const MetaObjectList &, const MSimpleSharedPointer<Context> &) override {}
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &, const MetaObjectList &,
                        const MSimpleSharedPointer<Context> &) override {}

    // Query with its arguments checked; a query without class runs once per child class.
    virtual MetaObjectList queryChecked(const TransactionHandle &transaction,
                                        const Reference &parent, const Reference &classReference,
                                        bool parentRequired, const MCriterion &criterion,
                                        int32_t first, int32_t count, const MStringCRef &ordering);
    // The object as seen from the transaction, after the transaction listeners' filter.
    virtual ObjectHandle getFiltered(const TransactionHandle &transaction,
                                     const Reference &reference) = 0;
    // Virtual, so a storage subclass may replace it. It takes the same arguments as queryChecked.
    virtual MetaObjectList queryObjects(const TransactionHandle &transaction,
                                        const Reference &parent, const Reference &classReference,
                                        bool parentRequired, const MCriterion &criterion,
                                        int32_t first, int32_t count, const MStringCRef &ordering);
    // Count counterpart of queryObjects. A subclass may override it.
    virtual int32_t countObjects(const TransactionHandle &transaction, const Reference &parent,
                                 const Reference &classReference, bool parentRequired,
                                 const MCriterion &criterion);
    // Called for every built-in model object added while the container listens to itself.
    virtual void modelObjectAdded(const ObjectHandle &) {}

    // A copy of the store-listener list, taken for one notification.
    MSimpleVector<StoreListenerHandle> storeListenersSnapshot() const { return _storeListeners; }

protected:
    // Objects of `classReference` whose parent is `parent` (none: anywhere in the store).
    virtual MetaObjectList queryClassObjects(const TransactionHandle &transaction,
                                             const Reference &parent,
                                             const Reference &classReference,
                                             const MCriterion &criterion, int32_t first,
                                             int32_t count, const MStringCRef &ordering) = 0;
    // A MetaObjectStore handle to this container, made with MSimpleSharedPointer::nonOwning. It is
    // for calls that take the store as a shared pointer, such as the store argument of
    // objectsAdded.
    MSimpleSharedPointer<MetaObjectStore> nonOwningStore() {
        return MSimpleSharedPointer<MetaObjectStore>::nonOwning(this);
    }

    // Made on first use, which may come from any thread that reads the store.
    MThreadMutex _metaModelMutex;
    // Read and written under _metaModelMutex, because getMetaModel may run on any reading thread.
    MSimpleSharedPointer<MetaObjectMetaModel> _metaModel;
    // Filled and emptied by addTransactionListener and removeTransactionListener.
    MSimpleVector<TransactionListenerHandle> _transactionListeners;
    // Filled and emptied by addStoreListener and removeStoreListener. Notifications read it
    // through storeListenersSnapshot.
    MSimpleVector<StoreListenerHandle> _storeListeners;
};

} // namespace vorlund
