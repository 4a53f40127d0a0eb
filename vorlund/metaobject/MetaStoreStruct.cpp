#include "vorlund/metaobject/MetaStoreStruct.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

namespace vorlund {

namespace {
constexpr const char *source = "vorlund/metaobject/MetaStoreStruct";
}

MetaStoreStruct::MetaStoreStruct(const MSimpleSharedPointer<MetaObjectStore> &store,
                                 const MSimpleSharedPointer<Transaction> &transaction,
                                 const Reference &rootReference, const OrderingTable &orderings)
    : _root(rootReference), _orderingTable(orderings) {
    if (_root.modelId == -1) {
        throw MetaStoreException(MetaStoreException::realReferenceRequired, source, 198);
    }
    _rootNode = NodeHandle(new MetaStoreStructNode(MSimpleSharedPointer<MetaObject>()));
    {
        MThreadMutexLock rootLock(_rootNode->mutex);
        registerNode(_root, _rootNode);
        loadChildren(store, transaction, _root, _rootNode);
    }
    _guardedStore = store;
    _guardedStore->addInPlaceWriteGuard(this);
}

MetaStoreStruct::~MetaStoreStruct() {
    _guardedStore->removeInPlaceWriteGuard(this);
}

MetaStoreStruct::NodeHandle MetaStoreStruct::getNode(const Reference &reference) const {
    if (reference.isNone()) {
        return _rootNode;
    }
    MThreadMutexLock tableLock(_nodeTableMutex);
    const NodeHandle *node = _nodeTable.findValue(reference);
    return node ? *node : NodeHandle();
}

void MetaStoreStruct::registerNode(const Reference &reference, const NodeHandle &node) {
    MThreadMutexLock tableLock(_nodeTableMutex);
    _nodeTable[reference] = node;
}

void MetaStoreStruct::unregisterNode(const Reference &reference) {
    MThreadMutexLock tableLock(_nodeTableMutex);
    _nodeTable.remove(reference);
}

MSimpleSharedPointer<MetaObjectComparatorByOrder>
MetaStoreStruct::getComparator(const MSimpleSharedPointer<MetaObjectStore> &store,
                               const MSimpleSharedPointer<Transaction> &transaction,
                               const Reference &classReference) const {
    const MStringCRef *ordering = _orderingTable.findValue(classReference);
    if (!ordering) {
        return MSimpleSharedPointer<MetaObjectComparatorByOrder>();
    }
    return MSimpleSharedPointer<MetaObjectComparatorByOrder>(
        new MetaObjectComparatorByOrder(store, transaction, *ordering));
}

void MetaStoreStruct::loadChildren(const MSimpleSharedPointer<MetaObjectStore> &store,
                                   const MSimpleSharedPointer<Transaction> &transaction,
                                   const Reference &parent, const NodeHandle &parentNode) {
    const auto childClasses = store->getMetaModel()->getChildClasses(parent);
    const MCriterionTrue acceptAll;
    for (const Reference &childClass : *childClasses) {
        const auto comparator = getComparator(store, transaction, childClass);
        const MStringCRef ordering = comparator ? comparator->toString() : MStringCRef();
        const MetaObjectList objects =
            store->query(transaction, parent, childClass, false, acceptAll, 0, -1, ordering);
        for (const auto &object : *objects) {
            NodeHandle node(new MetaStoreStructNode(object));
            MThreadMutexLock nodeLock(node->mutex);
            registerNode(object->getReference(), node);
            loadChildren(store, transaction, object->getReference(), node);
            parentNode->children->append(node);
        }
    }
}

bool MetaStoreStruct::insertNode(const MSimpleSharedPointer<MetaObjectStore> &store,
                                 const NodeHandle &node) {
    // The node is not reachable from the table yet, but a moved node may still be held by
    // someone from before: read its object under its lock (parent first, then the node).
    MSimpleSharedPointer<MetaObject> object;
    {
        MThreadMutexLock nodeLock(node->mutex);
        object = node->object;
    }
    NodeHandle parentNode = getNode(object->getPartOf());
    if (!parentNode) {
        return false;
    }
    MThreadMutexLock parentLock(parentNode->mutex);
    MSimpleSharedPointer<MetaObject> key;
    {
        MThreadMutexLock nodeLock(node->mutex);
        key = node->object->duplicate();
    }
    const auto comparator =
        getComparator(store, MSimpleSharedPointer<Transaction>(), key->getType());
    auto &siblings = *parentNode->children;
    uint32_t position = siblings.size();
    if (comparator) {
        // Before the first sibling that the new object sorts strictly before; equal ones stay
        // in front of it.
        for (uint32_t i = 0; i < siblings.size(); ++i) {
            bool before;
            {
                MThreadMutexLock siblingLock(siblings[i]->mutex);
                before = comparator->compare(key, siblings[i]->object);
            }
            if (before) {
                position = i;
                break;
            }
        }
    }
    siblings.insert(position, node);
    registerNode(key->getReference(), node);
    return true;
}

MetaStoreStruct::NodeHandle MetaStoreStruct::removeNode(const MetaObject &object,
                                                        bool keepDescendants) {
    const Reference &reference = object.getReference();
    if (!getNode(reference)) {
        return NodeHandle();
    }
    NodeHandle parentNode = getNode(object.getPartOf());
    if (!parentNode) {
        throw MetaStoreException(MStringCRef("found by id but parent was not in tree"), source,
                                 103);
    }
    MThreadMutexLock parentLock(parentNode->mutex);
    unregisterNode(reference);
    auto &siblings = *parentNode->children;
    for (uint32_t i = 0; i < siblings.size(); ++i) {
        NodeHandle child = siblings[i];
        bool matches;
        {
            MThreadMutexLock childLock(child->mutex);
            matches = child->object && child->object->getReference() == reference;
            if (matches && !keepDescendants) {
                unregisterSubtree(child);
            }
        }
        if (matches) {
            siblings.erase(i);
            return child;
        }
    }
    return NodeHandle();
}

void MetaStoreStruct::unregisterSubtree(const NodeHandle &node) {
    for (const NodeHandle &child : *node->children) {
        MThreadMutexLock childLock(child->mutex);
        unregisterSubtree(child);
        if (child->object) {
            unregisterNode(child->object->getReference());
        }
    }
}

void MetaStoreStruct::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                                   const MetaObjectList &objects,
                                   const MSimpleSharedPointer<Context> &) {
    for (const auto &object : *objects) {
        insertNode(store, NodeHandle(new MetaStoreStructNode(object)));
    }
}

void MetaStoreStruct::objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                                     const MetaObjectList &newObjects,
                                     const MetaObjectList &oldObjects,
                                     const MSimpleSharedPointer<Context> &) {
    const uint32_t pairs = std::min(newObjects->size(), oldObjects->size());
    for (uint32_t i = 0; i < pairs; ++i) {
        const auto &newObject = (*newObjects)[i];
        const auto &oldObject = (*oldObjects)[i];
        if (newObject->getPartOf() == oldObject->getPartOf()) {
            if (NodeHandle node = getNode(newObject->getReference())) {
                MThreadMutexLock nodeLock(node->mutex);
                if (node->object.get() != newObject.get()) {
                    node->object = newObject;
                }
            }
            continue;
        }
        // A move: unlink from the old parent (its subtree stays registered and moves along),
        // then link under the new one.
        if (NodeHandle node = removeNode(*oldObject, true)) {
            {
                MThreadMutexLock nodeLock(node->mutex);
                node->object = newObject;
            }
            insertNode(store, node);
        }
    }
}

void MetaStoreStruct::objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &,
                                     const MetaObjectList &objects,
                                     const MSimpleSharedPointer<Context> &) {
    for (const auto &object : *objects) {
        removeNode(*object, false);
    }
}

void MetaStoreStruct::readLocked(const Reference &object, const std::function<void()> &read) {
    NodeHandle node = getNode(object);
    if (!node || object.isNone()) {
        read();
        return;
    }
    MThreadMutexLock nodeLock(node->mutex);
    read();
}

} // namespace vorlund
