/*
 * Mirrors the store's objects below one root as a tree of locked nodes and keeps it in step with
 * the store's notifications. The constructor loads the subtree level by level and registers every
 * node in a table keyed by Reference. Only after that does it attach itself as the store's
 * in-place write guard. Each notification runs through editChildren: insertNode and removeNode
 * find parents through the table and record their changes in one SiblingEdits, which is settled
 * into the children lists when the notification ends. readLocked is how the store's own reads take
 * a node's lock.
 */
#include "vorlund/metaobject/MetaStoreStruct.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/SiblingEdits.h"
#include "vorlund/metaobject/Transaction.h"

#include <utility>
#include <vector>

namespace vorlund {

namespace {
constexpr const char *storeStructSource = "vorlund/metaobject/MetaStoreStruct";
}

MetaStoreStruct::MetaStoreStruct(const MSimpleSharedPointer<MetaObjectStore> &store,
                                 const MSimpleSharedPointer<Transaction> &transaction,
                                 const Reference &rootReference, const OrderingTable &orderings)
    : _root(rootReference), _orderingTable(orderings) {
    // A root whose model key is -1 is rejected before any node exists or any registration is made.
    if (_root.modelId == -1) {
        throw MetaStoreException(MetaStoreException::realReferenceRequired, storeStructSource, 198);
    }
    _rootNode = NodeHandle(new MetaStoreStructNode(MSimpleSharedPointer<MetaObject>()));
    {
        // loadChildren locks the root's mutex again when it appends, which the recursive node
        // mutex allows.
        MThreadMutexLock rootLock(_rootNode->mutex);
        registerNode(_root, _rootNode);
        loadChildren(store, transaction, _root, _rootNode);
    }
    // The guard is attached only once the tree is loaded, so the store reads made during the load
    // do not go through it. Keeping the store here lets the destructor detach from it.
    _guardedStore = store;
    _guardedStore->addInPlaceWriteGuard(this);
}

MetaStoreStruct::~MetaStoreStruct() {
    _guardedStore->removeInPlaceWriteGuard(this);
}

MetaStoreStruct::NodeHandle MetaStoreStruct::getNode(const Reference &reference) const {
    // The none Reference goes straight to the root node; the root is also in the table under its
    // own Reference.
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
    // Only an exact class match counts: a subclass without its own entry gets no comparator, so
    // its objects are placed last among their siblings.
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
    // Level by level from a list of nodes still to fill, so that a deep tree does not nest
    // calls. Nobody else reaches the tree while it is built, yet each node's children are
    // appended under its lock, as everywhere else.
    const MCriterionTrue acceptAll;
    std::vector<std::pair<Reference, NodeHandle>> pending{{parent, parentNode}};
    while (!pending.empty()) {
        // Taking from the back makes the walk depth-first. Siblings keep the order of the query
        // result.
        const auto [reference, node] = std::move(pending.back());
        pending.pop_back();
        const auto childClasses = store->getMetaModel()->getChildClasses(reference);
        for (const Reference &childClass : *childClasses) {
            const auto comparator = getComparator(store, transaction, childClass);
            // With no comparator the query gets an empty ordering text.
            const MStringCRef ordering = comparator ? comparator->toString() : MStringCRef();
            const MetaObjectList objects =
                store->query(transaction, reference, childClass, false, acceptAll, 0, -1, ordering);
            for (const auto &object : *objects) {
                NodeHandle child(new MetaStoreStructNode(object));
                registerNode(object->getReference(), child);
                {
                    MThreadMutexLock nodeLock(node->mutex);
                    node->children->append(child);
                }
                pending.emplace_back(object->getReference(), std::move(child));
            }
        }
    }
}

bool MetaStoreStruct::insertNode(const MSimpleSharedPointer<MetaObjectStore> &store,
                                 const NodeHandle &node, SiblingEdits &edits) {
    // The node is not reachable from the table yet, but a moved node may still be held by
    // someone from before: read its object under its lock (parent first, then the node).
    MSimpleSharedPointer<MetaObject> object;
    {
        MThreadMutexLock nodeLock(node->mutex);
        // The node lock is released before getNode, so the table mutex is never held together with
        // a node lock.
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
        // The duplicate is taken under the node lock and is what the comparator reads. In-place
        // writers that change the live object later do not affect the placement.
        key = node->object->duplicate();
    }
    const auto comparator =
        getComparator(store, MSimpleSharedPointer<Transaction>(), key->getType());
    edits.link(parentNode, node, key, comparator.get());
    // The node is registered only after it is linked, while the parent lock is still held.
    registerNode(key->getReference(), node);
    return true;
}

MetaStoreStruct::NodeHandle MetaStoreStruct::removeNode(const MetaObject &object,
                                                        bool keepDescendants, SiblingEdits &edits) {
    const Reference &reference = object.getReference();
    // An object that is not mirrored, for example one outside the root's subtree, needs nothing
    // done.
    if (!getNode(reference)) {
        return NodeHandle();
    }
    NodeHandle parentNode = getNode(object.getPartOf());
    if (!parentNode) {
        throw MetaStoreException(MStringCRef("found by id but parent was not in tree"),
                                 storeStructSource, 103);
    }
    // The parent is locked before the table change and the unlink, and before the child's lock
    // below, following the parent-before-child order.
    MThreadMutexLock parentLock(parentNode->mutex);
    unregisterNode(reference);
    NodeHandle child = edits.unlink(parentNode, reference);
    // Moves pass keepDescendants true: the subtree stays registered and travels with the node.
    if (child && !keepDescendants) {
        // What the notification changed below it stays with it.
        MThreadMutexLock childLock(child->mutex);
        SiblingEdits::settle(*child);
        unregisterSubtree(child);
    }
    return child;
}

void MetaStoreStruct::unregisterSubtree(const NodeHandle &top) {
    // An explicit list instead of nested calls, so that a deep subtree does not reach the call
    // stack. Below the top node (whose lock the caller holds) one node lock at a time.
    std::vector<NodeHandle> pending{top};
    while (!pending.empty()) {
        const NodeHandle node = std::move(pending.back());
        pending.pop_back();
        MSimpleVector<NodeHandle> children;
        {
            MThreadMutexLock nodeLock(node->mutex);
            // The list is copied under the lock and walked without it. Each child is locked only
            // while its object is read.
            children = *node->children;
        }
        for (const NodeHandle &child : children) {
            MSimpleSharedPointer<MetaObject> object;
            {
                MThreadMutexLock childLock(child->mutex);
                object = child->object;
            }
            if (object) {
                unregisterNode(object->getReference());
            }
            pending.push_back(child);
        }
    }
}

void MetaStoreStruct::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                                   const MetaObjectList &objects,
                                   const MSimpleSharedPointer<Context> &) {
    editChildren([&](SiblingEdits &edits) {
        for (const auto &object : *objects) {
            insertNode(store, NodeHandle(new MetaStoreStructNode(object)), edits);
        }
    });
}

void MetaStoreStruct::objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                                     const MetaObjectList &newObjects,
                                     const MetaObjectList &oldObjects,
                                     const MSimpleSharedPointer<Context> &) {
    editChildren([&](SiblingEdits &edits) {
        // New and old lists are paired by index; entries beyond the shorter list are ignored.
        const uint32_t pairs = std::min(newObjects->size(), oldObjects->size());
        for (uint32_t i = 0; i < pairs; ++i) {
            const auto &newObject = (*newObjects)[i];
            const auto &oldObject = (*oldObjects)[i];
            if (newObject->getPartOf() == oldObject->getPartOf()) {
                if (NodeHandle node = getNode(newObject->getReference())) {
                    if (!edits.empty()) {
                        // Once this notification has pending edits, a changed child may carry
                        // different ordering values. childChanged settles a parent's pending
                        // sequence so that the values it read earlier are not used again.
                        edits.childChanged(getNode(newObject->getPartOf()));
                    }
                    MThreadMutexLock nodeLock(node->mutex);
                    // The handle is replaced only when the notification brings a different object.
                    if (node->object.get() != newObject.get()) {
                        node->object = newObject;
                    }
                }
                continue;
            }
            // A move: unlink from the old parent (its subtree stays registered and moves
            // along), then link under the new one.
            if (NodeHandle node = removeNode(*oldObject, true, edits)) {
                {
                    MThreadMutexLock nodeLock(node->mutex);
                    // The new object is set before insertNode because insertNode reads the new
                    // parent from it.
                    node->object = newObject;
                }
                insertNode(store, node, edits);
            }
        }
    });
}

void MetaStoreStruct::objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &,
                                     const MetaObjectList &objects,
                                     const MSimpleSharedPointer<Context> &) {
    editChildren([&](SiblingEdits &edits) {
        for (const auto &object : *objects) {
            // A removed object takes its whole subtree out of the table.
            removeNode(*object, false, edits);
        }
    });
}

template <class Edit> void MetaStoreStruct::editChildren(const Edit &edit) {
    // What one notification changes is applied to the children lists when it ends, also when
    // it ends early by an error (the rest of that notification is not mirrored).
    SiblingEdits edits;
    try {
        edit(edits);
    } catch (...) {
        // Edits already recorded are applied even when the notification fails, so no pending list
        // stays behind on a node.
        edits.settleAll();
        throw;
    }
    edits.settleAll();
}

void MetaStoreStruct::readLocked(const Reference &object, const std::function<void()> &read) {
    NodeHandle node = getNode(object);
    // Objects that are not mirrored, and the none Reference, whose root node has no object, are
    // read without a node lock.
    if (!node || object.isNone()) {
        read();
        return;
    }
    MThreadMutexLock nodeLock(node->mutex);
    read();
}

} // namespace vorlund
