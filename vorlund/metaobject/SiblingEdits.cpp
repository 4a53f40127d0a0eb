#include "vorlund/metaobject/SiblingEdits.h"

#include "vorlund/MValue.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vorlund {

namespace {

using NodeHandle = MetaStoreStructNode::Handle;
using Entries = MSimpleVector<MetaObjectComparatorByOrder::OrderingEntry>;

// How an object stands to a comparator's entries.
enum class Standing {
    // A comparison never answers "before" for it (an object being placed) or never "after" (a
    // sibling): entry 0's attribute is missing or of another type, or the only entry's value
    // equals every value.
    neutral,
    // Every entry read, of the types the object being placed has, in values that order.
    ordered,
    // Anything else: the answer would depend on more than one value.
    irregular,
};

// A value that MValue::compare finds equal to every other value of its type.
bool equalsEveryValue(const MValue &value) {
    switch (value.getType()) {
    case MValue::typeFloat:
        return std::isnan(value.getFloat());
    case MValue::typeDouble:
        return std::isnan(value.getDouble());
    case MValue::typeBytes:
        return value.getBytes().empty();
    case MValue::typeDate:
    case MValue::typeDateTime:
        return true;
    default:
        return false;
    }
}

bool readsParents(const Entries &entries) {
    for (const auto &entry : entries) {
        if (entry.parentLevels != 0) {
            return true;
        }
    }
    return false;
}

// The attribute names of the entries, made once rather than per object read.
std::vector<MIdentifierCRef> entryNames(const Entries &entries) {
    std::vector<MIdentifierCRef> names;
    names.reserve(entries.size());
    for (const auto &entry : entries) {
        names.emplace_back(entry.attribute);
    }
    return names;
}

// Reads the object's values for the entries (none reading parents) as the comparator does,
// into `values`. `types` holds the attribute type that each entry must have, or is filled with
// the object's own when empty.
Standing readStanding(const MetaObject &object, const std::vector<MIdentifierCRef> &names,
                      std::vector<int32_t> &types, std::vector<MValue> &values) {
    const bool ownTypes = types.empty();
    values.clear();
    try {
        for (size_t entry = 0; entry < names.size(); ++entry) {
            const int32_t index = object.indexOfAttribute(names[entry]);
            const int32_t type = index < 0 ? MValue::typeEmpty : object.getAttributeType(index);
            if (index < 0 || (!ownTypes && type != types[entry])) {
                // The comparison ends here with "not before": at once for entry 0, after the
                // earlier entries only when they are equal.
                return entry == 0 ? Standing::neutral : Standing::irregular;
            }
            MValue value = object.getAttribute(index);
            // An attribute whose values may be of several types (or none) orders by more than
            // the value.
            if (value.getType() != type) {
                return Standing::irregular;
            }
            if (equalsEveryValue(value)) {
                return names.size() == 1 ? Standing::neutral : Standing::irregular;
            }
            if (ownTypes) {
                types.push_back(type);
            }
            values.push_back(std::move(value));
        }
    } catch (...) {
        // The comparator counts a failed read as equal and goes on to the next entry.
        return Standing::irregular;
    }
    return names.empty() ? Standing::neutral : Standing::ordered;
}

// The index of the first sibling that the object sorts strictly before, comparing with each in
// turn (each under its lock); equal ones stay in front of it.
uint32_t firstSortedAfter(const MetaObjectComparatorByOrder &comparator,
                          const MSimpleSharedPointer<MetaObject> &object,
                          const MSimpleVector<NodeHandle> &siblings) {
    for (uint32_t i = 0; i < siblings.size(); ++i) {
        MThreadMutexLock siblingLock(siblings[i]->mutex);
        if (comparator.compare(object, siblings[i]->object)) {
            return i;
        }
    }
    return siblings.size();
}

// Puts the list in place of the node's children (locked), leaving a list that a walker holds
// as it was.
void replaceChildren(MetaStoreStructNode &node, MSimpleVector<NodeHandle> &&children) {
    if (node.children.useCount() > 1) {
        node.children = MetaStoreStructNode::Children(new MSimpleVector<NodeHandle>());
    }
    *node.children = std::move(children);
}

// A parent's children in order, pending insertions included, each under the greatest ordered
// value among the children up to it. Those values never decrease along the list, and a child
// goes in after the last one whose greatest value is not greater than its own: the map's order
// is the list's order.
class Sequence {
public:
    Sequence(const Entries &entries, std::vector<int32_t> types)
        : _names(entryNames(entries)), _types(std::move(types)), _children(Greatest{this}) {
        for (const auto &entry : entries) {
            _ascending.push_back(entry.ascending);
        }
    }
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;

    bool serves(const Entries &entries, const std::vector<int32_t> &types) const {
        if (types != _types || entries.size() != _names.size()) {
            return false;
        }
        for (uint32_t entry = 0; entry < entries.size(); ++entry) {
            if (entries[entry].ascending != _ascending[entry] ||
                _names[entry].view() != entries[entry].attribute) {
                return false;
            }
        }
        return true;
    }

    // Takes in the children as they stand, each read under its lock; false when one of them
    // cannot be placed against.
    bool read(const MSimpleVector<NodeHandle> &children) {
        std::vector<MValue> values;
        for (const NodeHandle &child : children) {
            Standing standing;
            {
                MThreadMutexLock childLock(child->mutex);
                standing = child->object ? readStanding(*child->object, _names, _types, values)
                                         : Standing::irregular;
            }
            if (!append(child, standing, values)) {
                return false;
            }
        }
        return true;
    }

    // Puts a child with ordered values of this sequence's types where the rule puts it.
    void place(const NodeHandle &node, std::vector<MValue> &values) {
        const int32_t row = addRow(values);
        _children.emplace_hint(_children.upper_bound(row), row, node);
    }

    // Puts a child last; false when it cannot be placed against (and nothing is done).
    bool append(const NodeHandle &node, const MetaObject &object) {
        std::vector<MValue> values;
        return append(node, readStanding(object, _names, _types, values), values);
    }

    MSimpleVector<NodeHandle> children() const {
        MSimpleVector<NodeHandle> list;
        for (const auto &[greatest, child] : _children) {
            list.append(child);
        }
        return list;
    }

private:
    // Orders rows by the comparator's rule; -1 (no ordered value yet) before every row.
    struct Greatest {
        const Sequence *sequence;
        bool operator()(int32_t a, int32_t b) const {
            return b >= 0 && (a < 0 || sequence->before(sequence->row(a), sequence->row(b)));
        }
    };

    bool append(const NodeHandle &node, Standing standing, std::vector<MValue> &values) {
        if (standing == Standing::irregular) {
            return false;
        }
        int32_t greatest = _children.empty() ? -1 : std::prev(_children.end())->first;
        if (standing == Standing::ordered) {
            const int32_t row = addRow(values);
            if (Greatest{this}(greatest, row)) {
                greatest = row;
            }
        }
        _children.emplace_hint(_children.end(), greatest, node);
        return true;
    }

    int32_t addRow(std::vector<MValue> &values) {
        const auto row = static_cast<int32_t>(_rows.size() / _names.size());
        for (MValue &value : values) {
            _rows.push_back(std::move(value));
        }
        return row;
    }
    const MValue *row(int32_t index) const {
        return _rows.data() + static_cast<size_t>(index) * _names.size();
    }
    // The comparator's answer for two rows of ordered values.
    bool before(const MValue *a, const MValue *b) const {
        for (size_t entry = 0; entry < _names.size(); ++entry) {
            const int result = a[entry].compare(b[entry]);
            if (result != 0) {
                return (result < 0) == _ascending[entry];
            }
        }
        return false;
    }

    std::vector<MIdentifierCRef> _names;
    std::vector<bool> _ascending;
    std::vector<int32_t> _types;
    // The ordered values read, one row of a value per entry each.
    std::vector<MValue> _rows;
    std::multimap<int32_t, NodeHandle, Greatest> _children;
};

struct ReferenceHash {
    size_t operator()(const Reference &reference) const noexcept {
        return MHash<Reference>()(reference);
    }
};

// Children taken out of a parent's list but still in it, and where to find the others.
struct Removals {
    // Indexes the children not taken out yet by their objects' References, in list order.
    void index(const MSimpleVector<NodeHandle> &children) {
        for (const NodeHandle &child : children) {
            if (!removed.contains(child.get())) {
                MThreadMutexLock childLock(child->mutex);
                if (child->object) {
                    byReference[child->object->getReference()].push_back(child);
                }
            }
        }
        indexed = true;
    }

    // Takes out the first child left whose object has the Reference.
    NodeHandle take(const MSimpleVector<NodeHandle> &children, const Reference &reference) {
        NodeHandle child;
        if (indexed) {
            const auto found = byReference.find(reference);
            if (found != byReference.end() && !found->second.empty()) {
                child = std::move(found->second.front());
                found->second.pop_front();
            }
        } else {
            for (const NodeHandle &candidate : children) {
                if (removed.contains(candidate.get())) {
                    continue;
                }
                MThreadMutexLock candidateLock(candidate->mutex);
                if (candidate->object && candidate->object->getReference() == reference) {
                    child = candidate;
                    break;
                }
            }
        }
        if (child) {
            removed.insert(child.get());
        }
        return child;
    }

    MSimpleVector<NodeHandle> kept(const MSimpleVector<NodeHandle> &children) const {
        MSimpleVector<NodeHandle> list;
        for (const NodeHandle &child : children) {
            if (!removed.contains(child.get())) {
                list.append(child);
            }
        }
        return list;
    }

    std::unordered_set<const MetaStoreStructNode *> removed;
    std::unordered_map<Reference, std::deque<NodeHandle>, ReferenceHash> byReference;
    bool indexed = false;
};

} // namespace

// Either insertions or removals pending, never both.
struct PendingChildren {
    std::unique_ptr<Sequence> sequence;
    std::unique_ptr<Removals> removals;
};

void MetaStoreStructNode::PendingChildrenDelete::operator()(
    PendingChildren *pending) const noexcept {
    delete pending;
}

SiblingEdits::Parent &SiblingEdits::parentRecord(const NodeHandle &parent) {
    Parent &record = _parents[parent.get()];
    if (!record.node) {
        record.node = parent;
    }
    return record;
}

void SiblingEdits::link(const NodeHandle &parent, const NodeHandle &node,
                        const MSimpleSharedPointer<MetaObject> &object,
                        const MetaObjectComparatorByOrder *comparator) {
    Parent &record = parentRecord(parent);
    ++record.links;
    if (parent->pendingChildren && parent->pendingChildren->removals) {
        settle(*parent);
    }
    Sequence *sequence =
        parent->pendingChildren ? parent->pendingChildren->sequence.get() : nullptr;

    std::vector<int32_t> types;
    std::vector<MValue> values;
    Standing standing = Standing::neutral;
    if (comparator) {
        const Entries &entries = comparator->getEntries();
        standing = readsParents(entries)
                       ? Standing::irregular
                       : readStanding(*object, entryNames(entries), types, values);
    }
    if (standing == Standing::neutral) {
        // Last, whatever the siblings are.
        if (!sequence || !sequence->append(node, *object)) {
            settle(*parent);
            parent->writableChildren().append(node);
        }
        return;
    }
    if (standing == Standing::ordered && !record.oneByOne) {
        const Entries &entries = comparator->getEntries();
        if (sequence && sequence->serves(entries, types)) {
            sequence->place(node, values);
            return;
        }
        if (!sequence && record.links > 1) {
            auto made = std::make_unique<Sequence>(entries, types);
            if (made->read(*parent->children)) {
                made->place(node, values);
                parent->pendingChildren.reset(new PendingChildren{std::move(made), nullptr});
                return;
            }
        }
    }
    if (record.links > 1) {
        record.oneByOne = true;
    }
    settle(*parent);
    const uint32_t position = firstSortedAfter(*comparator, object, *parent->children);
    parent->writableChildren().insert(position, node);
}

SiblingEdits::NodeHandle SiblingEdits::unlink(const NodeHandle &parent,
                                              const Reference &reference) {
    Parent &record = parentRecord(parent);
    ++record.unlinks;
    if (parent->pendingChildren && parent->pendingChildren->sequence) {
        settle(*parent);
    }
    if (record.unlinks == 1 && !parent->pendingChildren) {
        // The first child taken out at once, as ever.
        MSimpleVector<NodeHandle> &children = parent->writableChildren();
        for (uint32_t index = 0; index < children.size(); ++index) {
            NodeHandle child = children[index];
            MThreadMutexLock childLock(child->mutex);
            if (child->object && child->object->getReference() == reference) {
                children.erase(index);
                return child;
            }
        }
        return NodeHandle();
    }
    if (!parent->pendingChildren) {
        parent->pendingChildren.reset(new PendingChildren{nullptr, std::make_unique<Removals>()});
    }
    Removals &removals = *parent->pendingChildren->removals;
    if (!removals.indexed && record.unlinks > 1) {
        removals.index(*parent->children);
    }
    return removals.take(*parent->children, reference);
}

void SiblingEdits::childChanged(const NodeHandle &parent) {
    if (!parent || !_parents.contains(parent.get())) {
        return;
    }
    MThreadMutexLock parentLock(parent->mutex);
    if (parent->pendingChildren && parent->pendingChildren->sequence) {
        settle(*parent);
    }
}

void SiblingEdits::settle(MetaStoreStructNode &node) {
    if (!node.pendingChildren) {
        return;
    }
    const auto pending = std::move(node.pendingChildren);
    replaceChildren(node, pending->sequence ? pending->sequence->children()
                                            : pending->removals->kept(*node.children));
}

void SiblingEdits::settleAll() {
    for (auto &[pointer, record] : _parents) {
        MThreadMutexLock lock(record.node->mutex);
        settle(*record.node);
    }
    _parents.clear();
}

} // namespace vorlund
