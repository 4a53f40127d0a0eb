#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/BuiltInModelVocabulary.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"
#include "vorlund/metaobject/StableMergeSort.h"
#include "vorlund/metaobject/impl/StructTransactionImpl.h"

#include <cassert>
#include <typeinfo>
#include <vector>

namespace vorlund {

namespace {

constexpr const char *structContainerSource =
    "vorlund/metaobject/impl/StructMetaObjectContainerImpl";

[[noreturn]] void failInStructContainer(int32_t code, int32_t line) {
    throw MetaStoreException(code, structContainerSource, line);
}

TransactionImpl *recordsOf(const MSimpleSharedPointer<Transaction> &transaction) {
    // The store's own transactions are known by their exact type, without a cast search.
    Transaction *object = transaction.get();
    if (object && typeid(*object) == typeid(StructTransactionImpl)) {
        return static_cast<StructTransactionImpl *>(object);
    }
    return dynamic_cast<TransactionImpl *>(object);
}

bool excludedBy(const TransactionImpl *records, MUniqueId instanceId) {
    return records && (records->hasRemoved(instanceId) || records->hasWritten(instanceId));
}

} // namespace

// One change made while a commit is applied, and how to take it back.
struct StructMetaObjectContainerImpl::UndoStep {
    enum Kind { inserted, replaced, moved, removed };
    Kind kind;
    MetaStoreNodeRef node;
    // replaced: the object the node held before.
    MSimpleSharedPointer<MetaObject> previousObject;
    // inserted: the set the node went into; moved: the set it left; removed: the set it was
    // unlinked from (empty when it was not linked).
    MSimpleSharedPointer<MetaStoreNodeSet> firstSet;
    // moved: the set it went into.
    MSimpleSharedPointer<MetaStoreNodeSet> secondSet;
};

// What one commit builds besides the store's structure: the class lists of its records and the
// undo log of its apply step.
struct StructMetaObjectContainerImpl::CommitBuffers {
    MSimpleVector<ClassList> recordClasses;
    std::vector<UndoStep> steps;
};

// The container's spare commit buffers, or new ones when another commit holds them. Given back
// empty when the commit is done, unless they grew large: a big commit's memory is not kept.
class StructMetaObjectContainerImpl::BorrowedCommitBuffers {
public:
    explicit BorrowedCommitBuffers(StructMetaObjectContainerImpl &owner)
        : container(owner), buffers(owner._spareCommitBuffers.exchange(nullptr)) {
        if (!buffers) {
            buffers = new CommitBuffers();
        }
    }
    ~BorrowedCommitBuffers() {
        // Frees what the commit replaced or removed, which the undo log holds last.
        buffers->steps.clear();
        buffers->recordClasses.clear();
        CommitBuffers *none = nullptr;
        if (buffers->steps.capacity() > keptSteps ||
            buffers->recordClasses.capacity() > keptSteps ||
            !container._spareCommitBuffers.compare_exchange_strong(none, buffers)) {
            delete buffers;
        }
    }
    BorrowedCommitBuffers(const BorrowedCommitBuffers &) = delete;
    BorrowedCommitBuffers &operator=(const BorrowedCommitBuffers &) = delete;

    CommitBuffers *operator->() const { return buffers; }

private:
    static constexpr size_t keptSteps = 4096;
    StructMetaObjectContainerImpl &container;
    CommitBuffers *buffers;
};

// Applies the records of one commit under the data mutex, keeping what it needs to undo them.
class StructMetaObjectContainerImpl::ApplyStep {
public:
    ApplyStep(StructMetaObjectContainerImpl &owner, std::vector<UndoStep> &undoLog, size_t records)
        : _container(owner), _steps(undoLog) {
        _steps.reserve(records);
    }

    // `carried`: the node the put read the stored object from, if any.
    void put(const MSimpleSharedPointer<MetaObject> &object, const ClassList &classes,
             const MSimpleSharedPointer<MetaStoreNode> &carried) {
        const MUniqueId instanceId = object->getInstanceId();
        const Reference &parent = object->getPartOf();
        MetaStoreNodeRef node = carried && carried->stored ? MetaStoreNodeRef(carried)
                                                           : _container.findNode(instanceId);
        if (node) {
            // An id names one object for its whole life; a put under another class would leave
            // the class index describing the old class.
            if (!node->object->getType().sameType(object->getType())) {
                failInStructContainer(MetaStoreException::classNotUsableHere, 760);
            }
            if (!(node->object->getPartOf() == parent)) {
                move(node, parent);
            }
            // The step is kept before anything changes, so that a failing allocation leaves
            // nothing to undo; the handles move instead of being counted up and down again.
            _steps.push_back({UndoStep::replaced, std::move(node), {}, {}, {}});
            UndoStep &step = _steps.back();
            step.previousObject = std::move(step.node->object);
            step.node->object = object;
            return;
        }
        MSimpleSharedPointer<MetaStoreNodeSet> siblings;
        if (parent.isNone()) {
            siblings = _container._roots;
        } else {
            MetaStoreNode *parentNode =
                parent.isObject() ? _container.findNodeEntry(parent.instanceId) : nullptr;
            if (!parentNode) {
                failInStructContainer(MetaStoreException::storeInconsistent, 752);
            }
            siblings = parentNode->children;
        }
        _steps.push_back(
            {UndoStep::inserted,
             MSimpleSharedPointer<MetaStoreNode>(new MetaStoreNode(object, instanceId, classes)),
             {},
             std::move(siblings),
             {}});
        // Undoing a change that did not happen finds nothing to take back.
        const UndoStep &step = _steps.back();
        step.firstSet->insert(step.node);
        _container._objectTable[instanceId] = step.node;
        step.node->stored = true;
        _container.indexNode(step.node);
    }

    void remove(const Reference &reference, bool unlink) {
        if (!reference.isObject()) {
            failInStructContainer(MetaStoreException::objectReferenceRequired, 827);
        }
        if (MetaStoreNodeRef node = _container.findNode(reference.instanceId)) {
            removeSubtree(node, unlink);
        }
    }

    // Takes back every applied change, last first.
    void undo() {
        for (auto step = _steps.rbegin(); step != _steps.rend(); ++step) {
            MetaStoreNodeRef &node = step->node;
            switch (step->kind) {
            case UndoStep::inserted:
                step->firstSet->remove(node);
                _container._objectTable.remove(node->instanceId);
                node->stored = false;
                _container.unindexNode(node);
                break;
            case UndoStep::replaced:
                node->object = step->previousObject;
                break;
            case UndoStep::moved:
                step->secondSet->remove(node);
                step->firstSet->insert(node);
                break;
            case UndoStep::removed:
                _container._objectTable[node->instanceId] = node;
                node->stored = true;
                _container.indexNode(node);
                if (step->firstSet) {
                    step->firstSet->insert(node);
                }
                break;
            }
        }
        _steps.clear();
    }

private:
    void move(const MetaStoreNodeRef &node, const Reference &newParent) {
        // Walking up from the new parent must not meet the object itself: a node that became
        // its own ancestor would make every later subtree removal recurse without end.
        Reference ancestor = newParent;
        while (ancestor.isObject()) {
            if (ancestor.instanceId == node->instanceId) {
                failInStructContainer(MetaStoreException::storeInconsistent, 765);
            }
            const MetaStoreNode *ancestorNode = _container.findNodeEntry(ancestor.instanceId);
            if (!ancestorNode) {
                break;
            }
            ancestor = ancestorNode->object->getPartOf();
        }
        MSimpleSharedPointer<MetaStoreNodeSet> from =
            _container.childrenOf(node->object->getPartOf());
        if (!from || !from->contains(node)) {
            failInStructContainer(MetaStoreException::storeInconsistent, 771);
        }
        MSimpleSharedPointer<MetaStoreNodeSet> to = _container.childrenOf(newParent);
        if (!to) {
            failInStructContainer(MetaStoreException::storeInconsistent, 780);
        }
        from->remove(node);
        to->insert(node);
        _steps.push_back({UndoStep::moved, node, {}, from, to});
    }

    // Takes the node and every node below it out of the object table and the class index,
    // descendants before their ancestors; only the top node is unlinked from its parent, the
    // rest go with it. An explicit stack, so that the depth of the tree does not reach the
    // call stack.
    void removeSubtree(const MetaStoreNodeRef &top, bool unlink) {
        // Every node before its descendants; taken from the back, descendants come first.
        std::vector<MetaStoreNodeRef> order{top};
        for (size_t next = 0; next < order.size(); ++next) {
            for (const auto &child : *order[next]->children) {
                order.push_back(child.key);
            }
        }
        for (size_t index = order.size(); index-- > 1;) {
            removeNode(order[index], false);
        }
        removeNode(top, unlink);
    }

    void removeNode(const MetaStoreNodeRef &node, bool unlink) {
        MSimpleSharedPointer<MetaStoreNodeSet> unlinkedFrom;
        if (unlink) {
            const Reference &parent = node->object->getPartOf();
            MSimpleSharedPointer<MetaStoreNodeSet> siblings = _container._roots;
            if (parent.isObject()) {
                if (MetaStoreNode *parentNode = _container.findNodeEntry(parent.instanceId)) {
                    siblings = parentNode->children;
                }
            }
            if (siblings->remove(node)) {
                unlinkedFrom = siblings;
            }
        }
        _container.unindexNode(node);
        _container._objectTable.remove(node->instanceId);
        node->stored = false;
        _steps.push_back({UndoStep::removed, node, {}, unlinkedFrom, {}});
    }

    StructMetaObjectContainerImpl &_container;
    std::vector<UndoStep> &_steps;
};

StructMetaObjectContainerImpl::StructMetaObjectContainerImpl() : _roots(new MetaStoreNodeSet()) {}

StructMetaObjectContainerImpl::~StructMetaObjectContainerImpl() {
    delete _spareCommitBuffers.load();
}

MetaObjectStore::TransactionHandle StructMetaObjectContainerImpl::createTransaction() {
    return createTransaction(MSimpleSharedPointer<Context>(), defaultMode);
}

MetaObjectStore::TransactionHandle
StructMetaObjectContainerImpl::createTransaction(const MSimpleSharedPointer<Context> &context) {
    return createTransaction(context, defaultMode);
}

MetaObjectStore::TransactionHandle
StructMetaObjectContainerImpl::createTransaction(const MSimpleSharedPointer<Context> &context,
                                                 int32_t mode) {
    return TransactionHandle(new StructTransactionImpl(nonOwningStore(), *this, context, mode));
}

void StructMetaObjectContainerImpl::lock(int32_t mode) {
    if (mode == exclusiveMode) {
        _transactionMutex.lock();
    }
}

void StructMetaObjectContainerImpl::unlock(int32_t mode) {
    if (mode == exclusiveMode) {
        _transactionMutex.unlock();
    }
}

// Writes.

void StructMetaObjectContainerImpl::put(const TransactionHandle &transaction,
                                        const ObjectHandle &object) {
    if (!transaction) {
        put(object);
        return;
    }
    if (!object) {
        return;
    }
    const Reference &parent = object->getPartOf();
    if (!parent.isNone() && !parent.isObject()) {
        failInStructContainer(MetaStoreException::objectReferenceRequired, 964);
    }
    TransactionImpl *records = recordsOf(transaction);
    if (object->getInstanceId() == 0) {
        newInstanceId(object);
        if (allowInsert(transaction, object)) {
            records->recordInsert(object);
        }
        return;
    }
    const MUniqueId instanceId = object->getInstanceId();
    ObjectHandle stored;
    MetaStoreNodeRef node;
    if (_transactionListeners.empty() && _inPlaceWriteGuards.empty() &&
        !records->hasRemoved(instanceId) && !records->hasWritten(instanceId)) {
        // Nobody is shown the stored object or changes it in place: it is compared as it is,
        // and an update keeps it as the old object, which the store drops at commit.
        MThreadMutexLock guard(_dataMutex);
        node = findNode(instanceId);
        if (node) {
            stored = node->object;
        }
    } else {
        stored = getInTransaction(transaction, object->getReference(), false);
    }
    if (!stored) {
        if (allowInsert(transaction, object)) {
            records->recordInsert(object);
        }
        return;
    }
    if (!stored->getType().sameType(object->getType())) {
        failInStructContainer(MetaStoreException::classNotUsableHere, 970);
    }
    if (!allowUpdate(transaction, object, stored) || stored->equals(*object)) {
        return;
    }
    if (!(stored->getPartOf() == parent)) {
        rejectCycle(records, *object);
    }
    // A committed object read as a fresh copy that nobody else saw (no transaction listener was
    // shown it) can stand as the old object without being copied again.
    const bool keepStored =
        node || (_transactionListeners.empty() && !records->findWritten(instanceId));
    records->recordUpdate(object, stored, keepStored, node);
}

void StructMetaObjectContainerImpl::rejectCycle(TransactionImpl *records,
                                                const MetaObject &object) {
    const MUniqueId instanceId = object.getInstanceId();
    Reference ancestor = object.getPartOf();
    // Bounded even if the state it walks were damaged: no chain is longer than all objects.
    size_t steps = 0;
    const size_t limit = _objectTable.size() + records->writtenObjects().size() + 1;
    while (ancestor.isObject() && steps++ <= limit) {
        if (ancestor.instanceId == instanceId) {
            failInStructContainer(MetaStoreException::storeInconsistent, 976);
        }
        Reference next;
        if (!parentInTransaction(records, ancestor.instanceId, next)) {
            return;
        }
        ancestor = next;
    }
}

bool StructMetaObjectContainerImpl::parentInTransaction(TransactionImpl *records,
                                                        MUniqueId instanceId, Reference &parent) {
    if (records->hasRemoved(instanceId)) {
        return false;
    }
    if (const ObjectHandle *written = records->findWritten(instanceId)) {
        parent = (*written)->getPartOf();
        return true;
    }
    MThreadMutexLock guard(_dataMutex);
    const MetaStoreNode *node = findNodeEntry(instanceId);
    if (!node) {
        return false;
    }
    parent = node->object->getPartOf();
    return true;
}

void StructMetaObjectContainerImpl::remove(const TransactionHandle &transaction,
                                           const Reference &reference) {
    if (!transaction) {
        remove(reference);
        return;
    }
    if (reference.isNone()) {
        return;
    }
    ObjectHandle object = get(transaction, reference);
    if (!object || !allowRemove(transaction, object)) {
        return;
    }
    // Descendants first, so that listeners hear of them before their ancestors. The walk keeps
    // its own stack: one entry per level of the subtree, each with the child classes still to
    // ask for and the children of the current class still to remove.
    struct Level {
        ObjectHandle object;
        MetaObjectMetaModel::ReferenceList childClasses;
        uint32_t nextClass = 0;
        MetaObjectList children;
        uint32_t nextChild = 0;
    };
    const auto metaModel = getMetaModel();
    std::vector<Level> levels;
    levels.push_back({object, metaModel->getChildClasses(object->getType()), 0, {}, 0});
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.children && level.nextChild < level.children->size()) {
            const ObjectHandle &child = (*level.children)[level.nextChild++];
            // Read again: an earlier removal of this walk may have taken it already.
            ObjectHandle current = get(transaction, child->getReference());
            if (current && allowRemove(transaction, current)) {
                auto childClasses = metaModel->getChildClasses(current->getType());
                levels.push_back({std::move(current), std::move(childClasses), 0, {}, 0});
            }
        } else if (level.nextClass < level.childClasses->size()) {
            level.children = query(transaction, level.object->getReference(),
                                   (*level.childClasses)[level.nextClass++], false,
                                   constants::matchAllCriterion, 0, -1, MStringCRef());
            level.nextChild = 0;
        } else {
            recordsOf(transaction)->recordRemove(level.object);
            levels.pop_back();
        }
    }
}

StructMetaObjectContainerImpl::ClassList
StructMetaObjectContainerImpl::indexClassesOf(const Reference &classReference) {
    // A model does not change once it is built, so a class's list holds for as long as the
    // meta-model that gave it; asking the meta-model again for every commit would hash the class
    // name and copy its answer each time.
    const auto metaModel = getMetaModel();
    {
        MThreadMutexLock lock(_classListMutex);
        if (!(_classListSource == metaModel)) {
            _classLists = MSimpleHashtable<Reference, ClassList>();
            _classListSource = metaModel;
        }
        if (const ClassList *known = _classLists.findValue(classReference)) {
            return *known;
        }
    }
    // Outside the lock: the meta-model may query this store to answer.
    ClassList classes(new MSimpleVector<Reference>());
    classes->append(classReference);
    const auto superclasses = metaModel->getSuperclasses(classReference);
    for (const Reference &superclass : *superclasses) {
        classes->append(superclass);
    }
    MThreadMutexLock lock(_classListMutex);
    if (_classListSource == metaModel) {
        _classLists[classReference] = classes;
    }
    return classes;
}

void StructMetaObjectContainerImpl::applyRecords(
    const MetaObjectHandles &objects, const MSimpleVector<int32_t> &kinds,
    const MSimpleVector<MSimpleSharedPointer<MetaStoreNode>> &nodes) {
    // Everything that asks the meta-model (which queries this store) happens before the data
    // mutex is taken, and every record kind is checked, so that the apply below only meets
    // failures of the store's own structure.
    // Made first so that the objects and nodes the commit replaced or removed, which the undo
    // log holds last, are freed after the data mutex is released.
    BorrowedCommitBuffers buffers(*this);
    MSimpleVector<ClassList> &recordClasses = buffers->recordClasses;
    Reference lastType;
    ClassList lastClasses;
    for (uint32_t record = 0, object = 0; record < kinds.size() && object < objects.size();
         ++record) {
        switch (kinds[record]) {
        case TransactionImpl::insertRecord:
        case TransactionImpl::updateRecord: {
            // Records of one class mostly come together: the last class list answers without a
            // hash of the class name.
            const Reference &type = objects[object]->getType();
            if (!lastClasses || !lastType.sameType(type)) {
                lastClasses = indexClassesOf(type);
                lastType = type;
            }
            // An update whose node another commit removed meanwhile is applied as an insert.
            recordClasses.append(lastClasses);
            object += kinds[record] == TransactionImpl::updateRecord ? 2 : 1;
            break;
        }
        case TransactionImpl::removeRecord:
            recordClasses.append(ClassList());
            ++object;
            break;
        default:
            throw MetaStoreException(MetaStoreException::internalError,
                                     "vorlund/metaobject/impl/StructTransactionImpl", 149);
        }
    }

    ApplyStep apply(*this, buffers->steps, kinds.size());
    const MSimpleSharedPointer<MetaStoreNode> noNode;
    assert(nodes.size() == kinds.size());
    // One hold of the data mutex for the whole commit: readers see all of it or none of it.
    MThreadMutexLock guard(_dataMutex);
    try {
        for (uint32_t record = 0, object = 0; record < kinds.size() && object < objects.size();
             ++record) {
            const ObjectHandle &recorded = objects[object];
            switch (kinds[record]) {
            case TransactionImpl::removeRecord:
                apply.remove(recorded->getReference(), true);
                ++object;
                break;
            case TransactionImpl::updateRecord:
                apply.put(recorded, recordClasses[record], nodes[record]);
                object += 2;
                break;
            default:
                apply.put(recorded, recordClasses[record], noNode);
                ++object;
                break;
            }
        }
    } catch (...) {
        apply.undo();
        throw;
    }
}

// Reads.

MetaObjectStore::ObjectHandle
StructMetaObjectContainerImpl::getFiltered(const TransactionHandle &transaction,
                                           const Reference &reference) {
    return getInTransaction(transaction, reference, true);
}

MetaObjectStore::ObjectHandle
StructMetaObjectContainerImpl::getInTransaction(const TransactionHandle &transaction,
                                                const Reference &reference, bool filter) {
    if (reference.type.empty() || reference.instanceId == 0) {
        failInStructContainer(MetaStoreException::objectReferenceRequired, 686);
    }
    if (!transaction) {
        return get(reference);
    }
    if (const TransactionImpl *records = recordsOf(transaction)) {
        if (records->hasRemoved(reference.instanceId)) {
            return ObjectHandle();
        }
        if (const ObjectHandle *written = records->findWritten(reference.instanceId)) {
            return *written;
        }
    }
    return getCommitted(transaction, reference, filter);
}

MetaObjectStore::ObjectHandle
StructMetaObjectContainerImpl::getCommitted(const TransactionHandle &transaction,
                                            const Reference &reference, bool filter) {
    if (reference.instanceId == 0) {
        return ObjectHandle();
    }
    ObjectHandle stored;
    {
        MThreadMutexLock guard(_dataMutex);
        if (const MetaStoreNode *node = findNodeEntry(reference.instanceId)) {
            stored = node->object;
        }
    }
    if (!stored) {
        return ObjectHandle();
    }
    ObjectHandle copy = duplicateStored(stored);
    return filter ? filterObject(transaction, copy) : copy;
}

template <class Read>
void StructMetaObjectContainerImpl::readStoredObject(const ObjectHandle &object, Read &&read) {
    // Without guards the read runs directly: no function object (and its allocation) per object.
    if (_inPlaceWriteGuards.empty()) {
        read();
    } else {
        readUnderGuards(object, read);
    }
}

void StructMetaObjectContainerImpl::readUnderGuards(const ObjectHandle &object,
                                                    const std::function<void()> &read) {
    // Nest the guards' locks, each one around the next.
    std::function<void(uint32_t)> readUnder = [&](uint32_t guard) {
        if (guard == _inPlaceWriteGuards.size()) {
            read();
        } else {
            _inPlaceWriteGuards[guard]->readLocked(object->getReference(),
                                                   [&] { readUnder(guard + 1); });
        }
    };
    readUnder(0);
}

MetaObjectStore::ObjectHandle
StructMetaObjectContainerImpl::duplicateStored(const ObjectHandle &object) {
    ObjectHandle copy;
    readStoredObject(object, [&] { copy = object->duplicate(); });
    return copy;
}

MetaObjectList StructMetaObjectContainerImpl::queryClassObjects(
    const TransactionHandle &transaction, const Reference &parent, const Reference &classReference,
    const MCriterion &criterion, int32_t first, int32_t count, const MStringCRef &ordering) {
    if (parent.isNone()) {
        MetaObjectList result = queryClass(transaction, classReference, criterion);
        sortAndCut(transaction, *result, first, count, ordering);
        return result;
    }
    return queryChildren(transaction, parent, criterion, classReference, first, count, ordering);
}

MetaObjectList StructMetaObjectContainerImpl::queryClass(const TransactionHandle &transaction,
                                                         const Reference &classReference,
                                                         const MCriterion &criterion) {
    MetaObjectList result = makeMetaObjectList();
    const TransactionImpl *records = recordsOf(transaction);
    const auto metaModel = getMetaModel();
    if (records) {
        for (const auto &entry : records->writtenObjects()) {
            if (metaModel->isKindOf(entry.value, classReference) &&
                criterion.evaluate(*entry.value)) {
                result->append(entry.value->duplicate());
            }
        }
    }
    MetaObjectHandles candidates;
    {
        MThreadMutexLock guard(_dataMutex);
        for (const auto &entry : *classNodes(classReference)) {
            if (!excludedBy(records, entry.key->instanceId)) {
                candidates.append(entry.key->object);
            }
        }
    }
    // The criterion reads attributes, which in-place writers may be changing: outside the data
    // mutex, under the writers' locks.
    for (const ObjectHandle &object : candidates) {
        readStoredObject(object, [&] {
            if (criterion.evaluate(*object)) {
                result->append(object->duplicate());
            }
        });
    }
    return result;
}

MetaObjectList StructMetaObjectContainerImpl::queryChildren(
    const TransactionHandle &transaction, const Reference &parent, const MCriterion &criterion,
    const Reference &classReference, int32_t first, int32_t count, const MStringCRef &ordering) {
    if (parent.isNone()) {
        return queryClassSorted(transaction, classReference, first, count, ordering);
    }
    MetaObjectList result = makeMetaObjectList();
    const TransactionImpl *records = recordsOf(transaction);
    const auto metaModel = getMetaModel();
    if (records) {
        for (const auto &entry : records->writtenObjects()) {
            const ObjectHandle &object = entry.value;
            if (metaModel->isKindOf(object, classReference) && object->getPartOf() == parent &&
                criterion.evaluate(*object)) {
                result->append(object->duplicate());
            }
        }
    }
    const bool parentIsObject = parent.isObject();
    MetaObjectHandles candidates;
    bool candidatesNeedClassTest = true;
    {
        MThreadMutexLock guard(_dataMutex);
        const MetaStoreNodeSet noChildren;
        const MetaStoreNodeSet *children = &noChildren;
        if (!parentIsObject) {
            children = _roots.get();
        } else if (const MetaStoreNode *parentNode = findNodeEntry(parent.instanceId)) {
            children = parentNode->children.get();
        }
        const MSimpleSharedPointer<MetaStoreNodeSet> ofClass = classNodes(classReference);
        // Scan the smaller of the two sets; built-in classes always go through the children.
        if (classReference.modelId != 1 && children->size() >= ofClass->size()) {
            candidatesNeedClassTest = false;
            for (const auto &entry : *ofClass) {
                const Reference &objectParent = entry.key->object->getPartOf();
                const bool below = parentIsObject ? objectParent == parent : objectParent.isNone();
                if (below && !excludedBy(records, entry.key->instanceId)) {
                    candidates.append(entry.key->object);
                }
            }
        } else {
            for (const auto &entry : *children) {
                if (!excludedBy(records, entry.key->instanceId)) {
                    candidates.append(entry.key->object);
                }
            }
        }
    }
    for (const ObjectHandle &object : candidates) {
        if (candidatesNeedClassTest && !metaModel->isKindOf(object, classReference)) {
            continue;
        }
        readStoredObject(object, [&] {
            if (criterion.evaluate(*object)) {
                result->append(object->duplicate());
            }
        });
    }
    sortAndCut(transaction, *result, first, count, ordering);
    return result;
}

MetaObjectList StructMetaObjectContainerImpl::queryClassSorted(const TransactionHandle &transaction,
                                                               const Reference &classReference,
                                                               int32_t first, int32_t count,
                                                               const MStringCRef &ordering) {
    if (classReference.modelId == -1 || classReference.type.empty()) {
        failInStructContainer(MetaStoreException::classReferenceRequired, 357);
    }
    // The built-in Reference type is no class: nothing is stored under it.
    if (classReference.modelId == BuiltInModelVocabulary::modelKey &&
        classReference.type == std::string_view(MValue::typeName(MValue::typeReference))) {
        failInStructContainer(MetaStoreException::classNotUsableHere, 362);
    }
    MetaObjectList result = queryClass(transaction, classReference, constants::matchAllCriterion);
    sortAndCut(transaction, *result, first, count, ordering);
    return result;
}

void StructMetaObjectContainerImpl::sortAndCut(const TransactionHandle &transaction,
                                               MetaObjectHandles &objects, int32_t first,
                                               int32_t count, const MStringCRef &ordering) {
    if (!ordering.empty()) {
        MetaObjectComparatorByOrder comparator(nonOwningStore(), transaction, ordering);
        stableMergeSort(objects, [&](const ObjectHandle &a, const ObjectHandle &b) {
            return comparator.compare(a, b);
        });
    }
    if (first > 0 && static_cast<uint32_t>(first) < objects.size()) {
        objects.erase(0, static_cast<uint32_t>(first));
    }
    if (count >= 0 && static_cast<uint32_t>(count) < objects.size()) {
        objects.erase(static_cast<uint32_t>(count), objects.size());
    }
}

// Structure, all under the data mutex.

MetaStoreNodeRef StructMetaObjectContainerImpl::findNode(MUniqueId instanceId) const {
    if (instanceId == 0) {
        return MetaStoreNodeRef();
    }
    const MetaStoreNodeRef *node = _objectTable.findValue(instanceId);
    return node ? *node : MetaStoreNodeRef();
}

MetaStoreNode *StructMetaObjectContainerImpl::findNodeEntry(MUniqueId instanceId) const {
    if (instanceId == 0) {
        return nullptr;
    }
    const MetaStoreNodeRef *node = _objectTable.findValue(instanceId);
    return node ? node->get() : nullptr;
}

MSimpleSharedPointer<MetaStoreNodeSet>
StructMetaObjectContainerImpl::childrenOf(const Reference &parent) const {
    if (parent.isNone()) {
        return _roots;
    }
    if (parent.isObject()) {
        if (const MetaStoreNode *node = findNodeEntry(parent.instanceId)) {
            return node->children;
        }
    }
    return MSimpleSharedPointer<MetaStoreNodeSet>();
}

MSimpleSharedPointer<MetaStoreNodeSet>
StructMetaObjectContainerImpl::classNodes(const Reference &classReference) {
    MSimpleSharedPointer<MetaStoreNodeSet> &nodes = _classIndex[classReference];
    if (!nodes) {
        nodes = MSimpleSharedPointer<MetaStoreNodeSet>(new MetaStoreNodeSet());
    }
    return nodes;
}

void StructMetaObjectContainerImpl::indexNode(const MetaStoreNodeRef &node) {
    for (const Reference &classReference : *node->indexedClasses) {
        classNodes(classReference)->insert(node);
    }
}

void StructMetaObjectContainerImpl::unindexNode(const MetaStoreNodeRef &node) {
    for (const Reference &classReference : *node->indexedClasses) {
        classNodes(classReference)->remove(node);
    }
}

void StructMetaObjectContainerImpl::addInPlaceWriteGuard(InPlaceWriteGuard *guard) {
    _inPlaceWriteGuards.append(guard);
}

void StructMetaObjectContainerImpl::removeInPlaceWriteGuard(InPlaceWriteGuard *guard) {
    for (uint32_t i = 0; i < _inPlaceWriteGuards.size(); ++i) {
        if (_inPlaceWriteGuards[i] == guard) {
            _inPlaceWriteGuards.erase(i);
            return;
        }
    }
}

} // namespace vorlund
