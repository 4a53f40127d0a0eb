/*
 * Keeps a transaction's writes as parallel lists of kinds, node slots and objects, plus two tables
 * that hold the latest copy per instance id for reads. Each record call copies the object and
 * appends one kind, one node slot and one object, or two objects for an update.
 * notifyStoreListeners walks kinds and objects in step, groups consecutive records of one kind
 * into a run, and calls every listener once per run. It clears all records at the end.
 */
#include "vorlund/metaobject/impl/TransactionImpl.h"

#include "vorlund/MUniqueIdGenerator.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/impl/MetaObjectContainerImpl.h"

namespace vorlund {

TransactionImpl::TransactionImpl(const MSimpleSharedPointer<MetaObjectStore> &owningStore,
                                 MetaObjectContainerImpl &owningContainer,
                                 const MSimpleSharedPointer<Context> &context,
                                 int32_t transactionMode)
    : Transaction(context), _id(MUniqueIdGenerator::next()), _mode(transactionMode),
      _store(owningStore), _container(owningContainer) {
    // Listeners hear of the transaction as soon as it exists, through a handle that does not own
    // it.
    _container.fireTransactionStarted(nonOwningSelf());
}

void TransactionImpl::appendRecord(int32_t kind, const ObjectHandle &object, ObjectTable &keptIn,
                                   ObjectTable &droppedFrom) {
    // The record holds its own copy, so later changes to the caller's object do not reach the
    // commit.
    ObjectHandle copy = object->duplicate();
    const MUniqueId instanceId = copy->getInstanceId();
    _kinds.append(kind);
    _nodes.append(NodeHandle());
    _objects.append(copy);
    droppedFrom.remove(instanceId);
    keptIn[instanceId] = copy;
}

void TransactionImpl::recordInsert(const ObjectHandle &object) {
    appendRecord(insertRecord, object, _written, _removed);
}

void TransactionImpl::recordUpdate(const ObjectHandle &newObject, const ObjectHandle &storedObject,
                                   bool keepStored, const NodeHandle &node) {
    appendRecord(updateRecord, newObject, _written, _removed);
    // appendRecord left an empty slot; an update fills it with its node, so _nodes still has one
    // entry per record.
    _nodes[_nodes.size() - 1] = node;
    // The old object follows the new one, so for an insert A, then an update B, _objects holds A,
    // new B, old B.
    _objects.append(keepStored ? storedObject : storedObject->duplicate());
}

void TransactionImpl::recordRemove(const ObjectHandle &object) {
    appendRecord(removeRecord, object, _removed, _written);
}

void TransactionImpl::clearRecords() {
    _objects.clear();
    _kinds.clear();
    _nodes.clear();
    _written.clear();
    _removed.clear();
}

void TransactionImpl::notifyStoreListeners() {
    const MSimpleVector<MetaObjectContainerImpl::StoreListenerHandle> listeners =
        _container.storeListenersSnapshot();
    const MSimpleSharedPointer<Context> context = MSimpleSharedPointer<Context>::nonOwning(this);
    bool anyListener = false;
    for (const auto &listener : listeners) {
        // Checked once, so that with no listener at all the loop only checks the kinds and builds
        // no runs.
        anyListener = anyListener || listener;
    }
    uint32_t object = 0;
    uint32_t record = 0;
    // The two indexes move at different rates: object advances by two for an update and by one
    // otherwise.
    while (record < _kinds.size() && object < _objects.size()) {
        const int32_t kind = _kinds[record];
        if (kind != insertRecord && kind != updateRecord && kind != removeRecord) {
            // An unknown kind clears the records before the exception, so no partial state stays
            // behind.
            clearRecords();
            throw MetaStoreException(MetaStoreException::internalError,
                                     "vorlund/metaobject/impl/TransactionImpl", 310);
        }
        if (!anyListener) {
            // Nobody to hear of the run: only the record kinds are checked.
            object += kind == updateRecord ? 2 : 1;
            ++record;
            continue;
        }
        // One run: the consecutive records of this kind.
        MetaObjectList run = makeMetaObjectList();
        MetaObjectList oldObjects = kind == updateRecord ? makeMetaObjectList() : MetaObjectList();
        // For kinds insert, insert, update, remove there are three runs: both inserts go to one
        // objectsAdded call, the update with its old object to objectsChanged, then the removal to
        // objectsRemoved.
        while (record < _kinds.size() && _kinds[record] == kind && object < _objects.size()) {
            run->append(_objects[object++]);
            if (kind == updateRecord && object < _objects.size()) {
                oldObjects->append(_objects[object++]);
            }
            ++record;
        }
        for (const auto &listener : listeners) {
            if (!listener) {
                continue;
            }
            // A failing listener must not keep the others from hearing of the commit.
            try {
                if (kind == insertRecord) {
                    listener->objectsAdded(_store, run, context);
                } else if (kind == updateRecord) {
                    listener->objectsChanged(_store, run, oldObjects, context);
                } else {
                    listener->objectsRemoved(_store, run, context);
                }
            } catch (...) {
            }
        }
    }
    // Reached after every run, and also when no listener is set.
    clearRecords();
}

} // namespace vorlund
