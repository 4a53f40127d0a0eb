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
    : Transaction(context), id(MUniqueIdGenerator::next()), mode(transactionMode),
      store(owningStore), container(owningContainer) {
    container.fireTransactionStarted(nonOwningSelf());
}

void TransactionImpl::appendRecord(int32_t kind, const ObjectHandle &object, ObjectTable &keptIn,
                                   ObjectTable &droppedFrom) {
    ObjectHandle copy = object->duplicate();
    const MUniqueId instanceId = copy->getInstanceId();
    kinds.append(kind);
    nodes.append(NodeHandle());
    objects.append(copy);
    droppedFrom.remove(instanceId);
    keptIn[instanceId] = copy;
}

void TransactionImpl::recordInsert(const ObjectHandle &object) {
    appendRecord(insertRecord, object, written, removed);
}

void TransactionImpl::recordUpdate(const ObjectHandle &newObject, const ObjectHandle &storedObject,
                                   bool keepStored, const NodeHandle &node) {
    appendRecord(updateRecord, newObject, written, removed);
    nodes[nodes.size() - 1] = node;
    objects.append(keepStored ? storedObject : storedObject->duplicate());
}

void TransactionImpl::recordRemove(const ObjectHandle &object) {
    appendRecord(removeRecord, object, removed, written);
}

void TransactionImpl::clearRecords() {
    objects.clear();
    kinds.clear();
    nodes.clear();
    written.clear();
    removed.clear();
}

void TransactionImpl::notifyStoreListeners() {
    const MSimpleVector<MetaObjectContainerImpl::StoreListenerHandle> listeners =
        container.storeListenersSnapshot();
    const MSimpleSharedPointer<Context> context = MSimpleSharedPointer<Context>::nonOwning(this);
    bool anyListener = false;
    for (const auto &listener : listeners) {
        anyListener = anyListener || listener;
    }
    uint32_t object = 0;
    uint32_t record = 0;
    while (record < kinds.size() && object < objects.size()) {
        const int32_t kind = kinds[record];
        if (kind != insertRecord && kind != updateRecord && kind != removeRecord) {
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
        while (record < kinds.size() && kinds[record] == kind && object < objects.size()) {
            run->append(objects[object++]);
            if (kind == updateRecord && object < objects.size()) {
                oldObjects->append(objects[object++]);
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
                    listener->objectsAdded(store, run, context);
                } else if (kind == updateRecord) {
                    listener->objectsChanged(store, run, oldObjects, context);
                } else {
                    listener->objectsRemoved(store, run, context);
                }
            } catch (...) {
            }
        }
    }
    clearRecords();
}

} // namespace vorlund
