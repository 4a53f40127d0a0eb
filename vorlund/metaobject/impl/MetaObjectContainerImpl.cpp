/*
 * Implements the container part of a store: reads, writes and listener handling. Each call without
 * a transaction runs in a transaction of its own; reads are rolled back and writes are committed.
 * Each overload that takes a transaction falls back to the form without one when the handle is
 * empty. Queries and counts check their arguments in checkArguments. When the class is none, they
 * repeat the call for each child class that the meta-model gives for the parent. The two listener
 * lists are read by the fire, filter and allow methods, in the order the listeners were added.
 */
#include "vorlund/metaobject/impl/MetaObjectContainerImpl.h"

#include "vorlund/MUniqueIdGenerator.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/BuiltInModelVocabulary.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/MetaObjectMetaModelImpl.h"

namespace vorlund {

namespace {

constexpr const char *containerSource = "vorlund/metaobject/impl/MetaObjectContainerImpl";

[[noreturn]] void failInContainer(int32_t code, int32_t line) {
    throw MetaStoreException(code, containerSource, line);
}

// The none Reference, a model Reference or an object Reference; never a class Reference.
bool isQueryParent(const Reference &parent) {
    // For a model-less Reference (modelId -1) only the none Reference passes. Otherwise only a
    // class Reference fails, which has a non-empty type and instanceId 0; for example, type "T"
    // with instanceId 0 is rejected, and the same type with instanceId 5 is accepted.
    return parent.modelId == -1 ? parent.isNone()
                                : !(!parent.type.empty() && parent.instanceId == 0);
}
// The none Reference or a class Reference.
bool isQueryClass(const Reference &classReference) {
    // The opposite test to isQueryParent for References with a model: only a non-empty type with
    // instanceId 0 passes.
    return classReference.modelId == -1
               ? classReference.isNone()
               : !classReference.type.empty() && classReference.instanceId == 0;
}

// The source lines of the argument errors of queries and counts.
struct ArgumentErrorLines {
    int32_t parent;
    int32_t parentRequired;
    int32_t classReference;
    int32_t criterion;
    int32_t neither;
};
// Each field is passed as the line argument of the exception that the matching check in
// checkArguments throws, so that queries and counts report their failures apart.
constexpr ArgumentErrorLines queryLines{344, 352, 361, 368, 378};
constexpr ArgumentErrorLines countLines{791, 799, 808, 815, 825};

// Checks the arguments that queries and counts share; true when the class is none, so that the
// caller goes through the parent's child classes.
bool checkArguments(const Reference &parent, const Reference &classReference, bool parentRequired,
                    const MCriterion &criterion, const ArgumentErrorLines &lines) {
    // The parent is checked first, then whether a parent is required, then the class; the
    // criterion is looked at only when the class is none.
    if (!isQueryParent(parent)) {
        failInContainer(MetaStoreException::realReferenceRequired, lines.parent);
    }
    if (parent.isNone() && parentRequired) {
        failInContainer(MetaStoreException::parentRequired, lines.parentRequired);
    }
    if (!isQueryClass(classReference)) {
        failInContainer(MetaStoreException::classReferenceRequired, lines.classReference);
    }
    // A real class means the caller queries that class directly, with any criterion.
    if (!classReference.isNone()) {
        return false;
    }
    // Only the shared default criterion itself, not an equal one.
    if (&criterion != &constants::matchAllCriterion) {
        failInContainer(MetaStoreException::defaultCriterionRequired, lines.criterion);
    }
    // A none class needs a parent whose child classes can be listed, so the none parent fails here
    // even when parentRequired is false.
    if (parent.isNone()) {
        failInContainer(MetaStoreException::realReferenceRequired, lines.neither);
    }
    return true;
}

// Calls `call` with every registered listener, skipping empty entries.
template <class Listener, class Call>
void forEachListener(const MSimpleVector<MSimpleSharedPointer<Listener>> &listeners, Call call) {
    for (const auto &listener : listeners) {
        if (listener) {
            call(*listener);
        }
    }
}

// Runs a read in a transaction of its own, which is rolled back whatever happens.
template <class Read> auto readInOwnTransaction(MetaObjectStore &store, Read read) {
    // The transaction is created outside the try, so if createTransaction throws, nothing is
    // rolled back. The result is moved out only after rollback succeeds.
    MSimpleSharedPointer<Transaction> transaction = store.createTransaction();
    try {
        auto result = read(transaction);
        transaction->rollback();
        return result;
    } catch (...) {
        transaction->rollback();
        throw;
    }
}

// Runs a write in a transaction of its own and commits it; on failure rolls back and rethrows.
template <class Write> void writeInOwnTransaction(MetaObjectStore &store, Write write) {
    // If commit itself throws, rollback is still called before the exception goes on.
    MSimpleSharedPointer<Transaction> transaction = store.createTransaction();
    try {
        write(transaction);
        transaction->commit();
    } catch (...) {
        transaction->rollback();
        throw;
    }
}

// Compares raw pointers, so only the very same listener matches, not an equal one. Only the first
// match is erased; with no match the list is unchanged.
template <class Handle> void removeFirst(MSimpleVector<Handle> &list, const Handle &handle) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == handle.get()) {
            list.erase(i);
            return;
        }
    }
}

} // namespace

// Reads without transaction.

void MetaObjectContainerImpl::get(const Reference &reference, MetaObject &object) {
    // When nothing is found, `object` keeps its earlier contents.
    if (ObjectHandle found = get(reference)) {
        object.assign(*found);
    }
}

MetaObjectContainerImpl::ObjectHandle MetaObjectContainerImpl::get(const Reference &reference) {
    // Goes through the transaction form, so transaction listeners can hide or replace the object
    // even here.
    return readInOwnTransaction(
        *this, [&](const TransactionHandle &transaction) { return get(transaction, reference); });
}

MetaObjectList MetaObjectContainerImpl::query(const Reference &parent,
                                              const Reference &classReference, bool parentRequired,
                                              const MCriterion &criterion, int32_t first,
                                              int32_t count, const MStringCRef &ordering) {
    return readInOwnTransaction(*this, [&](const TransactionHandle &transaction) {
        return query(transaction, parent, classReference, parentRequired, criterion, first, count,
                     ordering);
    });
}

int32_t MetaObjectContainerImpl::count(const Reference &parent, const Reference &classReference,
                                       bool parentRequired, const MCriterion &criterion) {
    return readInOwnTransaction(*this, [&](const TransactionHandle &transaction) {
        return count(transaction, parent, classReference, parentRequired, criterion);
    });
}

MSimpleSharedPointer<MetaObjectMetaModel> MetaObjectContainerImpl::getMetaModel() {
    // Lazy creation under the mutex: the first call builds a meta-model on a non-owning handle to
    // this store. After setMetaModel with an empty handle, the next call builds a new one.
    MThreadMutexLock lock(_metaModelMutex);
    if (!_metaModel) {
        _metaModel = MSimpleSharedPointer<MetaObjectMetaModel>(
            new MetaObjectMetaModelImpl(nonOwningStore()));
    }
    return _metaModel;
}

void MetaObjectContainerImpl::setMetaModel(
    const MSimpleSharedPointer<MetaObjectMetaModel> &newMetaModel) {
    MThreadMutexLock lock(_metaModelMutex);
    _metaModel = newMetaModel;
}

// Reads through a transaction.

void MetaObjectContainerImpl::get(const TransactionHandle &transaction, const Reference &reference,
                                  MetaObject &object) {
    if (ObjectHandle found = get(transaction, reference)) {
        object.assign(*found);
    }
}

MetaObjectList MetaObjectContainerImpl::query(const TransactionHandle &transaction,
                                              const Reference &parent,
                                              const Reference &classReference, bool parentRequired,
                                              const MCriterion &criterion, int32_t first,
                                              int32_t count, const MStringCRef &ordering) {
    // The form without a transaction makes its own transaction and calls back with a non-empty
    // handle, so this branch is taken at most once per call.
    if (!transaction) {
        return query(parent, classReference, parentRequired, criterion, first, count, ordering);
    }
    return queryChecked(transaction, parent, classReference, parentRequired, criterion, first,
                        count, ordering);
}

MetaObjectContainerImpl::ObjectHandle
MetaObjectContainerImpl::get(const TransactionHandle &transaction, const Reference &reference) {
    if (!transaction) {
        return get(reference);
    }
    return getFiltered(transaction, reference);
}

int32_t MetaObjectContainerImpl::count(const TransactionHandle &transaction,
                                       const Reference &parent, const Reference &classReference,
                                       bool parentRequired, const MCriterion &criterion) {
    if (!transaction) {
        return count(parent, classReference, parentRequired, criterion);
    }
    // Each nested call gets a real child class, so checkArguments returns false there and no
    // further fan-out happens.
    if (checkArguments(parent, classReference, parentRequired, criterion, countLines)) {
        int32_t sum = 0;
        const auto childClasses = getMetaModel()->getChildClasses(parent);
        for (const Reference &childClass : *childClasses) {
            sum += count(transaction, parent, childClass, parentRequired, criterion);
        }
        return sum;
    }
    // The built-in model's four classes are described by the meta-model, not by stored objects.
    if (parent == BuiltInModelVocabulary::MetaObject::model &&
        classReference.sameType(BuiltInModelVocabulary::MetaObject::type)) {
        return 4;
    }
    return countObjects(transaction, parent, classReference, parentRequired, criterion);
}

MetaObjectList MetaObjectContainerImpl::queryChecked(const TransactionHandle &transaction,
                                                     const Reference &parent,
                                                     const Reference &classReference,
                                                     bool parentRequired,
                                                     const MCriterion &criterion, int32_t first,
                                                     int32_t count, const MStringCRef &ordering) {
    // count -1 means no limit, as countObjects passes. For example, count -2 or first -1 fails
    // before any argument check.
    if (count < -1 || first < 0) {
        failInContainer(MetaStoreException::notFoundOrMalformed, 334);
    }
    // first and count apply to each child class, not to the joined result. With first 2 and count
    // 3 over two classes, the first two of each class are skipped and up to six objects come back,
    // in child-class order.
    if (checkArguments(parent, classReference, parentRequired, criterion, queryLines)) {
        MetaObjectList result = makeMetaObjectList();
        const auto childClasses = getMetaModel()->getChildClasses(parent);
        for (const Reference &childClass : *childClasses) {
            const MetaObjectList part = queryChecked(
                transaction, parent, childClass, parentRequired, criterion, first, count, ordering);
            for (const ObjectHandle &object : *part) {
                result->append(object);
            }
        }
        return result;
    }
    return queryObjects(transaction, parent, classReference, parentRequired, criterion, first,
                        count, ordering);
}

MetaObjectList MetaObjectContainerImpl::queryObjects(const TransactionHandle &transaction,
                                                     const Reference &parent,
                                                     const Reference &classReference, bool,
                                                     const MCriterion &criterion, int32_t first,
                                                     int32_t count, const MStringCRef &ordering) {
    // parentRequired is not used past checkArguments.
    return copyResult(transaction, queryClassObjects(transaction, parent, classReference, criterion,
                                                     first, count, ordering));
}

int32_t MetaObjectContainerImpl::countObjects(const TransactionHandle &transaction,
                                              const Reference &parent,
                                              const Reference &classReference, bool parentRequired,
                                              const MCriterion &criterion) {
    // Counts by running the whole query (from the start, no limit, no ordering) and taking its
    // size, so a count costs as much as that query.
    return static_cast<int32_t>(queryObjects(transaction, parent, classReference, parentRequired,
                                             criterion, 0, -1, MStringCRef())
                                    ->size());
}

// Writes.

void MetaObjectContainerImpl::put(MetaObject &object) {
    // The handle does not own the caller's object, which must stay alive through the put.
    put(ObjectHandle::nonOwning(&object));
}

void MetaObjectContainerImpl::put(const TransactionHandle &transaction, MetaObject &object) {
    put(transaction, ObjectHandle::nonOwning(&object));
}

void MetaObjectContainerImpl::putAll(const MetaObjectList &objects) {
    writeInOwnTransaction(
        *this, [&](const TransactionHandle &transaction) { putAll(transaction, objects); });
}

void MetaObjectContainerImpl::putAll(const TransactionHandle &transaction,
                                     const MetaObjectList &objects) {
    // An empty list handle is a no-op, and no transaction is touched.
    if (!objects) {
        return;
    }
    // All puts share the caller's transaction. If one throws, the earlier puts stay in it, and the
    // caller must commit or roll back.
    for (const ObjectHandle &object : *objects) {
        put(transaction, object);
    }
}

void MetaObjectContainerImpl::put(const ObjectHandle &object) {
    writeInOwnTransaction(*this,
                          [&](const TransactionHandle &transaction) { put(transaction, object); });
}

void MetaObjectContainerImpl::remove(MetaObject &object) {
    remove(object.getReference());
}

void MetaObjectContainerImpl::remove(const Reference &reference) {
    writeInOwnTransaction(
        *this, [&](const TransactionHandle &transaction) { remove(transaction, reference); });
}

void MetaObjectContainerImpl::remove(const ObjectHandle &object) {
    // An empty handle removes nothing.
    if (object) {
        remove(object->getReference());
    }
}

void MetaObjectContainerImpl::removeAll(const MetaObjectList &objects) {
    // All removals share one transaction, so a single failure rolls back every one of them.
    writeInOwnTransaction(*this, [&](const TransactionHandle &transaction) {
        if (objects) {
            for (const ObjectHandle &object : *objects) {
                remove(transaction, object);
            }
        }
    });
}

void MetaObjectContainerImpl::remove(const TransactionHandle &transaction,
                                     const ObjectHandle &object) {
    // With no transaction, each object is removed in its own transaction through
    // remove(reference).
    if (!transaction) {
        remove(object);
    } else if (object) {
        remove(transaction, object->getReference());
    }
}

void MetaObjectContainerImpl::removeAll(const TransactionHandle &transaction,
                                        const MetaObjectList &objects) {
    // Here the whole list goes through one own transaction, unlike a loop over remove(object).
    if (!transaction) {
        removeAll(objects);
        return;
    }
    if (objects) {
        for (const ObjectHandle &object : *objects) {
            remove(transaction, object);
        }
    }
}

// Listeners.

void MetaObjectContainerImpl::addStoreListener(const StoreListenerHandle &listener) {
    // Nothing stops duplicates, and removal takes out only the first match. A listener added twice
    // is called twice until it is removed twice.
    _storeListeners.append(listener);
}

void MetaObjectContainerImpl::removeStoreListener(const StoreListenerHandle &listener) {
    removeFirst(_storeListeners, listener);
}

void MetaObjectContainerImpl::addSelfAsListener() {
    // Registers this container through a non-owning handle. Calling this twice registers it twice.
    addStoreListener(StoreListenerHandle::nonOwning(static_cast<StoreListener *>(this)));
}

void MetaObjectContainerImpl::addTransactionListener(const TransactionListenerHandle &listener) {
    _transactionListeners.append(listener);
}

void MetaObjectContainerImpl::removeTransactionListener(const TransactionListenerHandle &listener) {
    removeFirst(_transactionListeners, listener);
}

void MetaObjectContainerImpl::newInstanceId(const ObjectHandle &object) {
    // Replaces any instance id the object already has with the generator's next value.
    object->setInstanceId(MUniqueIdGenerator::next());
}

void MetaObjectContainerImpl::fireTransactionStarted(const TransactionHandle &transaction) {
    forEachListener(_transactionListeners, [&](TransactionListener &listener) {
        listener.transactionStarted(transaction);
    });
}

void MetaObjectContainerImpl::fireTransactionCommitting(const TransactionHandle &transaction) {
    forEachListener(_transactionListeners, [&](TransactionListener &listener) {
        listener.transactionCommitting(transaction);
    });
}

void MetaObjectContainerImpl::fireTransactionRolledBack(const TransactionHandle &transaction) {
    forEachListener(_transactionListeners, [&](TransactionListener &listener) {
        listener.transactionRolledBack(transaction);
    });
}

// Always returns a non-empty list handle. When `objects` is empty, that list stays as
// makeMetaObjectList made it. The transaction is not used.
MetaObjectList MetaObjectContainerImpl::copyResult(const TransactionHandle &,
                                                   const MetaObjectList &objects) {
    MetaObjectList copy = makeMetaObjectList();
    if (objects) {
        *copy = *objects;
    }
    return copy;
}

MetaObjectContainerImpl::ObjectHandle
MetaObjectContainerImpl::filterObject(const TransactionHandle &transaction,
                                      const ObjectHandle &object) {
    // Filters run in registration order, each on the previous one's result. A listener that hides
    // the object by returning an empty handle does not stop the loop; later listeners get that
    // empty handle.
    ObjectHandle result = object;
    for (const auto &listener : _transactionListeners) {
        if (listener) {
            result = listener->filterObject(transaction, ObjectHandle(result));
        }
    }
    return result;
}

bool MetaObjectContainerImpl::allowInsert(const TransactionHandle &transaction,
                                          const ObjectHandle &newObject) {
    // Every listener is asked, also after a refusal.
    bool allowed = true;
    forEachListener(_transactionListeners, [&](TransactionListener &listener) {
        // The listener call stands left of &&, so an earlier refusal never short-circuits it away.
        allowed = listener.allowInsert(transaction, newObject) && allowed;
    });
    return allowed;
}

bool MetaObjectContainerImpl::allowUpdate(const TransactionHandle &transaction,
                                          const ObjectHandle &newObject,
                                          const ObjectHandle &storedObject) {
    // Every listener is asked, also after a refusal.
    bool allowed = true;
    forEachListener(_transactionListeners, [&](TransactionListener &listener) {
        allowed = listener.allowUpdate(transaction, newObject, storedObject) && allowed;
    });
    return allowed;
}

bool MetaObjectContainerImpl::allowRemove(const TransactionHandle &transaction,
                                          const ObjectHandle &object) {
    // Every listener is asked, also after a refusal.
    bool allowed = true;
    forEachListener(_transactionListeners, [&](TransactionListener &listener) {
        allowed = listener.allowRemove(transaction, object) && allowed;
    });
    return allowed;
}

void MetaObjectContainerImpl::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &,
                                           const MetaObjectList &objects,
                                           const MSimpleSharedPointer<Context> &) {
    // The store and context are not used. Only objects whose Reference has the model type reach
    // modelObjectAdded; all others are passed over.
    if (!objects) {
        return;
    }
    for (const ObjectHandle &object : *objects) {
        const Reference &reference = object->getReference();
        if (reference.sameType(BuiltInModelVocabulary::MetaObjectModel::type)) {
            modelObjectAdded(object);
        }
    }
}

} // namespace vorlund
