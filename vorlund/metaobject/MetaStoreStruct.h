// The tree mirror of one store below a root: one node per object, each with its own recursive
// mutex, children in the order of per-class ordering texts. As the store's listener it follows
// every commit; code outside transactions finds an object's node by Reference, locks it and
// reads or writes the live object in place.
//
// Locks: a node before its children; node locks before the store's own locks. The node table has
// a mutex of its own that is only ever held alone, around one lookup or change of the table.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/InPlaceWriteGuard.h"
#include "vorlund/metaobject/MetaStoreStructNode.h"
#include "vorlund/metaobject/StoreListener.h"

namespace vorlund {

class MetaObjectComparatorByOrder;
class MetaObjectStore;
class SiblingEdits;
class Transaction;

class MetaStoreStruct : public StoreListener, public InPlaceWriteGuard {
public:
    using NodeHandle = MetaStoreStructNode::Handle;
    using OrderingTable = MSimpleHashtable<Reference, MStringCRef>;

    // Loads the root's subtree from the store within the transaction (which may be empty).
    // Throws 0x40000025 for a root whose model key is -1. Registers with the store as the guard
    // of in-place writes, so that the store's own reads of its objects take the node locks; the
    // tree must then go before the store does.
    MetaStoreStruct(const MSimpleSharedPointer<MetaObjectStore> &store,
                    const MSimpleSharedPointer<Transaction> &transaction, const Reference &root,
                    const OrderingTable &orderings);
    ~MetaStoreStruct() override;
    MetaStoreStruct(const MetaStoreStruct &) = delete;
    MetaStoreStruct &operator=(const MetaStoreStruct &) = delete;

    // The node of the object; the root node for the none Reference; empty when not mirrored.
    // Safe from any thread.
    NodeHandle getNode(const Reference &reference) const;

    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override;
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                        const MSimpleSharedPointer<Context> &context) override;
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &context) override;

    // A comparator for the ordering text registered under exactly this class, or empty.
    MSimpleSharedPointer<MetaObjectComparatorByOrder>
    getComparator(const MSimpleSharedPointer<MetaObjectStore> &store,
                  const MSimpleSharedPointer<Transaction> &transaction,
                  const Reference &classReference) const;

    void readLocked(const Reference &object, const std::function<void()> &read) override;

private:
    void loadChildren(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MSimpleSharedPointer<Transaction> &transaction, const Reference &parent,
                      const NodeHandle &parentNode);
    // Links the node under the node of its object's parent, among its siblings by the class's
    // ordering, as one of the notification's edits; false (and nothing done) when the parent is
    // not mirrored.
    bool insertNode(const MSimpleSharedPointer<MetaObjectStore> &store, const NodeHandle &node,
                    SiblingEdits &edits);
    // Unlinks the object's node from its parent, as one of the notification's edits, and takes
    // it, and unless `keepDescendants` its whole subtree, out of the node table.
    NodeHandle removeNode(const MetaObject &object, bool keepDescendants, SiblingEdits &edits);
    void unregisterSubtree(const NodeHandle &node);
    // Runs `edit` with the edits of one notification and applies them.
    template <class Edit> void editChildren(const Edit &edit);

    void registerNode(const Reference &reference, const NodeHandle &node);
    void unregisterNode(const Reference &reference);

    Reference _root;
    NodeHandle _rootNode;
    OrderingTable _orderingTable;
    mutable MThreadMutex _nodeTableMutex;
    MSimpleHashtable<Reference, NodeHandle> _nodeTable;
    // The store this tree guards (kept so that it outlives the registration), or empty.
    MSimpleSharedPointer<MetaObjectStore> _guardedStore;
};

} // namespace vorlund
