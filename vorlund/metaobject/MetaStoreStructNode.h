// One node of a tree mirror: a stored object with a lock of its own and its child nodes in order.
// Whoever reads or writes the object, or walks the children, holds the mutex (parent before
// child when holding both).
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"

#include <vector>

namespace vorlund {

class MetaObject;

struct MetaStoreStructNode {
    using Handle = MSimpleSharedPointer<MetaStoreStructNode>;
    using Children = MSimpleSharedPointer<MSimpleVector<Handle>>;

    explicit MetaStoreStructNode(const MSimpleSharedPointer<MetaObject> &nodeObject)
        : object(nodeObject), children(new MSimpleVector<Handle>()) {}
    ~MetaStoreStructNode();
    MetaStoreStructNode(const MetaStoreStructNode &) = delete;
    MetaStoreStructNode &operator=(const MetaStoreStructNode &) = delete;

    MThreadMutex mutex;
    MSimpleSharedPointer<MetaObject> object;
    Children children;
};

// Frees the subtree that only this node holds without one nested destructor call per level
// (which a deep tree would overflow the stack with): children held by nobody else are moved
// into a list first, so that every node goes without children.
inline MetaStoreStructNode::~MetaStoreStructNode() {
    std::vector<Handle> pending;
    auto takeChildren = [&pending](Children &list) {
        if (list.isSoleOwner()) {
            for (Handle &child : *list) {
                pending.push_back(std::move(child));
            }
            list->clear();
        }
    };
    takeChildren(children);
    while (!pending.empty()) {
        Handle node = std::move(pending.back());
        pending.pop_back();
        if (node.isSoleOwner()) {
            takeChildren(node->children);
        }
    }
}

} // namespace vorlund
