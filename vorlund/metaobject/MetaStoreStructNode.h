// One node of a tree mirror: a stored object with a lock of its own and its child nodes in order.
// Whoever reads or writes the object, or walks the children, holds the mutex (parent before
// child when holding both). A walker keeps a count of the children list while it walks, and
// changes never touch a list that is counted elsewhere.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"

#include <memory>
#include <vector>

namespace vorlund {

class MetaObject;
struct PendingChildren;

struct MetaStoreStructNode {
    using Handle = MSimpleSharedPointer<MetaStoreStructNode>;
    using Children = MSimpleSharedPointer<MSimpleVector<Handle>>;

    explicit MetaStoreStructNode(const MSimpleSharedPointer<MetaObject> &nodeObject)
        : object(nodeObject), children(new MSimpleVector<Handle>()) {}
    ~MetaStoreStructNode();
    MetaStoreStructNode(const MetaStoreStructNode &) = delete;
    MetaStoreStructNode &operator=(const MetaStoreStructNode &) = delete;

    // The children list to change, under the mutex. A list that a walker still holds (a
    // renderer drawing the node's children while a store change arrives on its own thread) is
    // left to it as it was, and the node takes a changed copy.
    MSimpleVector<Handle> &writableChildren() {
        if (children.useCount() > 1) {
            children = Children(new MSimpleVector<Handle>(*children));
        }
        return *children;
    }

    MThreadMutex mutex;
    MSimpleSharedPointer<MetaObject> object;
    Children children;
    // Changes of the children list that a notification has not applied yet (SiblingEdits.h),
    // under the mutex; whoever changes the list through the mirror applies them first.
    struct PendingChildrenDelete {
        void operator()(PendingChildren *pending) const noexcept;
    };
    std::unique_ptr<PendingChildren, PendingChildrenDelete> pendingChildren;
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
