// The changes one store notification makes to the tree mirror's children lists, at a cost in
// proportion to the children added and removed rather than to them times their siblings.
//
// The rules stay the mirror's. A new child goes before the first sibling that it sorts strictly
// before by its class's comparator, else last. A comparator is no strict weak order in general
// (a sibling without the attribute is never "after", a value that does not order equals every
// other) and siblings need not stand in order (a changed ordering attribute moves no node), so
// the search works on what is provably the same: over the siblings whose values the comparator
// orders, the greatest value among the first i siblings grows with i, and the new child sorts
// before sibling i's or an earlier one's exactly when it sorts before that greatest value, which
// a search of an ordered map of those greatest values finds. Siblings that the comparator never
// puts anything before are passed over; anything else (entries read parents up, a later entry
// missing, a value of a `Value` attribute of another type, two comparators under one parent)
// compares the new child with each sibling in turn, as ever. A removed child is the first
// sibling whose object has its Reference, found through an index of the siblings.
//
// The first insertion or removal under a parent in a notification compares with, or looks
// through, the siblings and changes the list at once, as ever: reading them all pays only when
// more follow. The later ones are kept pending with the parent's node and applied to its
// children list in one pass: at the end of the notification, and before anything else changes
// that list through the mirror (another notification included, which finds them under the
// node's lock). Until then a walker of the list sees it without them, and with the children
// taken out still there, though no longer in the node table.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MetaStoreStructNode.h"

#include <unordered_map>

namespace vorlund {

class MetaObject;
class MetaObjectComparatorByOrder;

class SiblingEdits {
public:
    using NodeHandle = MetaStoreStructNode::Handle;

    SiblingEdits() = default;
    SiblingEdits(const SiblingEdits &) = delete;
    SiblingEdits &operator=(const SiblingEdits &) = delete;

    // Links `node`, whose object is `object`, under `parent` (whose lock the caller holds):
    // before the first child that `object` sorts strictly before by `comparator`, or last
    // without one.
    void link(const NodeHandle &parent, const NodeHandle &node,
              const MSimpleSharedPointer<MetaObject> &object,
              const MetaObjectComparatorByOrder *comparator);
    // Unlinks and returns the first child of `parent` (locked) whose object has this Reference;
    // empty when there is none.
    NodeHandle unlink(const NodeHandle &parent, const Reference &reference);
    // Tells that a child of `parent` (not locked) now holds another object, whose values the
    // pending insertions must not have read before.
    void childChanged(const NodeHandle &parent);
    // Applies what is pending to the children list of `node` (locked).
    static void settle(MetaStoreStructNode &node);
    // Settles every children list this notification changed, each under its node's lock.
    void settleAll();
    // True while the notification has changed no children list.
    bool empty() const noexcept { return _parents.empty(); }

private:
    struct Parent {
        NodeHandle node;
        int links = 0;
        int unlinks = 0;
        // Insertions compare with each sibling for the rest of the notification.
        bool oneByOne = false;
    };
    Parent &parentRecord(const NodeHandle &parent);

    std::unordered_map<const MetaStoreStructNode *, Parent> _parents;
};

} // namespace vorlund
