// The records of a transaction and the notification of the store's listeners after a commit.
// Commit and rollback belong to the store-specific subclass.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/metaobject/MetaObjectList.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/MetaStoreNode.h"

#include <cstdint>

namespace vorlund {

class MetaObject;
class MetaObjectContainerImpl;

class TransactionImpl : public Transaction {
public:
    // Record kinds, in the order of the event codes they share with the touch events.
    enum RecordKind : int32_t { insertRecord = 16, updateRecord = 32, removeRecord = 64 };

    using ObjectHandle = MSimpleSharedPointer<MetaObject>;
    using ObjectTable = MSimpleHashtable<MUniqueId, ObjectHandle>;
    using NodeHandle = MSimpleSharedPointer<MetaStoreNode>;

    // The container must outlive the transaction; `store` is the handle given to listeners.
    TransactionImpl(const MSimpleSharedPointer<MetaObjectStore> &store,
                    MetaObjectContainerImpl &container,
                    const MSimpleSharedPointer<Context> &context, int32_t mode);

    MSimpleSharedPointer<MetaObjectStore> getStore() const override { return _store; }
    MUniqueId getId() const override { return _id; }
    int32_t getMode() const override { return _mode; }

    // Each records a copy of the object, which becomes the stored object at commit.
    void recordInsert(const ObjectHandle &object);
    // `keepStored`: the stored object needs no copy of its own (a copy nobody else holds, or the
    // store's object when nobody can see or change it); `node`: the node it was read from.
    void recordUpdate(const ObjectHandle &newObject, const ObjectHandle &storedObject,
                      bool keepStored = false, const NodeHandle &node = NodeHandle());
    void recordRemove(const ObjectHandle &object);

    // What reads through the transaction lay over the committed state.
    const ObjectTable &writtenObjects() const noexcept { return _written; }
    bool hasWritten(MUniqueId instanceId) const { return _written.contains(instanceId); }
    bool hasRemoved(MUniqueId instanceId) const { return _removed.contains(instanceId); }
    // The latest recorded copy of the object, or null.
    const ObjectHandle *findWritten(MUniqueId instanceId) const {
        return _written.findValue(instanceId);
    }
    bool isFinished() const noexcept { return _finished; }

protected:
    // Calls every store listener once per run of records of one kind, then forgets the records.
    void notifyStoreListeners();
    // Records a copy of the object under a kind, keeps it in one table and drops its id from the
    // other (an insert or update undoes an earlier removal, a removal an earlier write).
    void appendRecord(int32_t kind, const ObjectHandle &object, ObjectTable &keptIn,
                      ObjectTable &droppedFrom);
    // Forgets every record; the tables keep their capacity.
    void clearRecords();
    MSimpleSharedPointer<Transaction> nonOwningSelf() {
        return MSimpleSharedPointer<Transaction>::nonOwning(this);
    }

    // One object per insert and removal, two per update (the new, then the old).
    MetaObjectHandles _objects;
    MSimpleVector<int32_t> _kinds;
    // Per record: the node an update read its stored object from, which spares the commit a
    // lookup while the node is still stored; empty for other records.
    MSimpleVector<NodeHandle> _nodes;
    ObjectTable _written;
    ObjectTable _removed;
    MUniqueId _id;
    bool _finished = false;
    int32_t _mode;
    MSimpleSharedPointer<MetaObjectStore> _store;
    MetaObjectContainerImpl &_container;
};

} // namespace vorlund
