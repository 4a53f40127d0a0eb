// The in-memory store: every object in a tree of nodes indexed by instance id and by class.
// Writes are recorded in transactions and applied together at commit; reads through a
// transaction lay its own records over the committed state.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/metaobject/InPlaceWriteGuard.h"
#include "vorlund/metaobject/impl/MetaObjectContainerImpl.h"
#include "vorlund/metaobject/impl/MetaStoreNode.h"

#include <atomic>
#include <functional>

namespace vorlund {

class TransactionImpl;

class StructMetaObjectContainerImpl : public MetaObjectContainerImpl {
public:
    using ClassList = MSimpleSharedPointer<MSimpleVector<Reference>>;

    StructMetaObjectContainerImpl();
    ~StructMetaObjectContainerImpl() override;

    using MetaObjectContainerImpl::put;
    using MetaObjectContainerImpl::remove;

    TransactionHandle createTransaction() override;
    TransactionHandle createTransaction(const MSimpleSharedPointer<Context> &context) override;
    TransactionHandle createTransaction(const MSimpleSharedPointer<Context> &context,
                                        int32_t mode) override;
    void put(const TransactionHandle &transaction, const ObjectHandle &object) override;
    void remove(const TransactionHandle &transaction, const Reference &reference) override;
    ObjectHandle getFiltered(const TransactionHandle &transaction,
                             const Reference &reference) override;

    // Takes or releases the transaction mutex for the exclusive mode; nothing for other modes.
    void lock(int32_t mode);
    void unlock(int32_t mode);

    // Applies a transaction's records (objects and kinds as the transaction keeps them) as one
    // step: either every record is applied or, when one cannot be, none is and the exception
    // passes.
    void applyRecords(const MSimpleVector<MSimpleSharedPointer<MetaObject>> &objects,
                      const MSimpleVector<int32_t> &kinds,
                      const MSimpleVector<MSimpleSharedPointer<MetaStoreNode>> &nodes);

    ObjectHandle getInTransaction(const TransactionHandle &transaction, const Reference &reference,
                                  bool filter);
    ObjectHandle getCommitted(const TransactionHandle &transaction, const Reference &reference,
                              bool filter);

    MetaObjectList queryChildren(const TransactionHandle &transaction, const Reference &parent,
                                 const MCriterion &criterion, const Reference &classReference,
                                 int32_t first, int32_t count, const MStringCRef &ordering);
    // Objects of the class and its subclasses anywhere in the store, unsorted.
    MetaObjectList queryClass(const TransactionHandle &transaction, const Reference &classReference,
                              const MCriterion &criterion);
    MetaObjectList queryClassSorted(const TransactionHandle &transaction,
                                    const Reference &classReference, int32_t first, int32_t count,
                                    const MStringCRef &ordering);
    // Sorts stably by the ordering text, then drops `first` elements and keeps `count`.
    void sortAndCut(const TransactionHandle &transaction, MetaObjectHandles &objects, int32_t first,
                    int32_t count, const MStringCRef &ordering);

    void addInPlaceWriteGuard(InPlaceWriteGuard *guard) override;
    void removeInPlaceWriteGuard(InPlaceWriteGuard *guard) override;

protected:
    MetaObjectList queryClassObjects(const TransactionHandle &transaction, const Reference &parent,
                                     const Reference &classReference, const MCriterion &criterion,
                                     int32_t first, int32_t count,
                                     const MStringCRef &ordering) override;

private:
    struct UndoStep;
    class ApplyStep;
    struct CommitBuffers;
    class BorrowedCommitBuffers;

    // All of these run under the data mutex.
    MetaStoreNodeRef findNode(MUniqueId instanceId) const;
    // The same node uncounted: for reads that keep no handle beyond the data mutex.
    MetaStoreNode *findNodeEntry(MUniqueId instanceId) const;
    MSimpleSharedPointer<MetaStoreNodeSet> childrenOf(const Reference &parent) const;
    MSimpleSharedPointer<MetaStoreNodeSet> classNodes(const Reference &classReference);
    void indexNode(const MetaStoreNodeRef &node);
    void unindexNode(const MetaStoreNodeRef &node);

    // Runs `read` on a stored object under the locks of in-place writers (no store lock held).
    template <class Read> void readStoredObject(const ObjectHandle &object, Read &&read);
    void readUnderGuards(const ObjectHandle &object, const std::function<void()> &read);
    // Reads a stored object's copy, safe against in-place writers.
    ObjectHandle duplicateStored(const ObjectHandle &object);
    // The parent Reference of an object as the transaction sees it; false when there is none.
    bool parentInTransaction(TransactionImpl *transaction, MUniqueId instanceId, Reference &parent);
    void rejectCycle(TransactionImpl *transaction, const MetaObject &object);

    // The superclass list used to index objects of a class, kept per class.
    ClassList indexClassesOf(const Reference &classReference);

    MThreadMutex _dataMutex;
    MSimpleHashtable<MUniqueId, MetaStoreNodeRef> _objectTable;
    MSimpleHashtable<Reference, MSimpleSharedPointer<MetaStoreNodeSet>> _classIndex;
    MSimpleSharedPointer<MetaStoreNodeSet> _roots;
    MThreadMutex _transactionMutex;
    MSimpleVector<InPlaceWriteGuard *> _inPlaceWriteGuards;
    // The class lists of indexClassesOf and the meta-model they came from.
    MThreadMutex _classListMutex;
    MSimpleSharedPointer<MetaObjectMetaModel> _classListSource;
    MSimpleHashtable<Reference, ClassList> _classLists;
    // The undo log and class lists of a finished commit, kept empty for the next one so that
    // small commits do not allocate them again; taken and given back by exchange.
    std::atomic<CommitBuffers *> _spareCommitBuffers{nullptr};
};

} // namespace vorlund
