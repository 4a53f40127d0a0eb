// One stored object in the in-memory container: the object, the set of its children's nodes and
// the classes under which the class index holds it.
#pragma once

#include "vorlund/MSimpleHashSet.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"

#include <cstdint>

namespace vorlund {

class MetaObject;
struct MetaStoreNode;
class MetaStoreNodeRef;

// Nodes hash by the low 32 bits of their object's instance id and are the same key when their
// instance ids are, which is Reference equality of object References.
struct MetaStoreNodeHash {
    uint32_t operator()(const MetaStoreNodeRef &node) const noexcept;
};
struct MetaStoreNodeEqual {
    bool operator()(const MetaStoreNodeRef &a, const MetaStoreNodeRef &b) const noexcept;
};

using MetaStoreNodeSet = MSimpleHashSet<MetaStoreNodeRef, MetaStoreNodeHash, MetaStoreNodeEqual>;

struct MetaStoreNode {
    explicit MetaStoreNode(const MSimpleSharedPointer<MetaObject> &storedObject, MUniqueId objectId,
                           const MSimpleSharedPointer<MSimpleVector<Reference>> &classes)
        : object(storedObject), children(new MetaStoreNodeSet()), instanceId(objectId),
          indexedClasses(classes) {}

    // Replaced, never changed, by every update; guarded by the container's data mutex.
    MSimpleSharedPointer<MetaObject> object;
    MSimpleSharedPointer<MetaStoreNodeSet> children;
    // The id never changes for a node; kept here so that hashing needs no object.
    const MUniqueId instanceId;
    // The class and its superclasses as they were when the object was inserted; removal takes
    // the node out of exactly these sets.
    const MSimpleSharedPointer<MSimpleVector<Reference>> indexedClasses;
    // True while the node is in the container's object table, so that a node a transaction
    // found at put can be used at commit without looking it up again; guarded by the data mutex.
    bool stored = false;
};

// The handle kept in every table and set of the container.
class MetaStoreNodeRef : public MSimpleSharedPointer<MetaStoreNode> {
public:
    MetaStoreNodeRef() = default;
    MetaStoreNodeRef(const MSimpleSharedPointer<MetaStoreNode> &node)
        : MSimpleSharedPointer<MetaStoreNode>(node) {}
};

inline uint32_t MetaStoreNodeHash::operator()(const MetaStoreNodeRef &node) const noexcept {
    return static_cast<uint32_t>(node->instanceId);
}
inline bool MetaStoreNodeEqual::operator()(const MetaStoreNodeRef &a,
                                           const MetaStoreNodeRef &b) const noexcept {
    return a->instanceId == b->instanceId;
}

} // namespace vorlund
