// The unsaved changes of a context, its saves and fetches, and its queue.
#include "platform/persistence/ManagedObjectContext.h"

#include "platform/foundation/RunLoop.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cassert>
#include <future>
#include <limits>

namespace platform::persistence {
namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

// Removes every entry that holds this object, compared by address.
void removeFrom(Objects &objects, const ManagedObject *object) {
    std::erase_if(objects, [&](const auto &held) { return held.get() == object; });
}

} // namespace

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type,
                                           std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : _type(type), _coordinator(std::move(coordinator)) {
    assert(_coordinator);
    if (_type == ConcurrencyType::privateQueue) {
        _queue = std::make_unique<SerialQueue>("object context");
    }
}

// The queue is reset first so that blocks still queued run while the context and its lists are
// whole; then every object still pointing here, inserted ones and registered ones someone still
// holds, gets a null context.
ManagedObjectContext::~ManagedObjectContext() {
    // Queued blocks may still use the context.
    _queue.reset();
    for (const auto &object : _inserted) {
        object->_context = nullptr;
    }
    for (const auto &[key, held] : _registered) {
        if (const auto object = held.lock()) {
            object->_context = nullptr;
        }
    }
}

bool ManagedObjectContext::isOnItsQueue() const {
    return _queue ? _queue->isQueueThread() : RunLoop::isMainThread();
}

void ManagedObjectContext::perform(std::function<void()> block) {
    if (_queue) {
        _queue->async(std::move(block));
    } else if (!RunLoop::postToMain(std::move(block))) {
        systemLog(LogLevel::error, "a main-queue context was given work with no main run loop");
    }
}

void ManagedObjectContext::performAndWait(const std::function<void()> &block) {
    if (_queue) {
        // A block of the queue that waits for more work of its own queue runs it at once.
        if (_queue->isQueueThread()) {
            block();
        } else {
            _queue->sync(block);
        }
        return;
    }
    if (RunLoop::isMainThread()) {
        block();
        return;
    }
    // The promise and the block live on this stack frame, so the wait below is what keeps them
    // alive until the main run loop has run the block; when posting fails the block never runs and
    // this returns at once.
    std::promise<void> done;
    if (!RunLoop::postToMain([&] {
            block();
            done.set_value();
        })) {
        systemLog(LogLevel::error, "a main-queue context was given work with no main run loop");
        return;
    }
    done.get_future().wait();
}

Outcome<std::shared_ptr<ManagedObject>>
ManagedObjectContext::insertNewObject(const std::string &entityName) {
    assert(isOnItsQueue());
    const EntityDescription *entity = _coordinator->model()->entity(entityName);
    if (!entity) {
        return Failure{"\"" + entityName + "\" is no entity of the model"};
    }
    // A new object has id 0 and is not registered; it is listed for the next save and for the
    // observers, and only a save gives it a row and a place in _registered.
    std::shared_ptr<ManagedObject> object(new ManagedObject(*entity, this));
    object->_inserted = true;
    _inserted.push_back(object);
    _unannounced.inserted.push_back(object);
    return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject> &object) {
    assert(isOnItsQueue());
    assert(object && object->_context == this);
    if (object->_deleted) {
        return;
    }
    // An object that was never saved is simply forgotten: it leaves both lists, its context
    // becomes null and the store never hears of it; a saved object is marked and listed for the
    // next save instead, and deleting either twice does nothing.
    if (object->_inserted) {
        object->_inserted = false;
        object->_context = nullptr;
        removeFrom(_inserted, object.get());
        removeFrom(_unannounced.inserted, object.get());
        return;
    }
    object->_deleted = true;
    _deleted.push_back(object);
    _unannounced.deleted.push_back(object);
}

void ManagedObjectContext::objectChanged(ManagedObject &object) {
    // Inserted and deleted objects are written whole by save anyway, and an updated one must be
    // listed only once, so only the first change of an unchanged saved object lists it.
    if (object._inserted || object._deleted || object._updated) {
        return;
    }
    object._updated = true;
    _updated.push_back(object.shared_from_this());
    _unannounced.updated.push_back(object.shared_from_this());
}

void ManagedObjectContext::forgetReleased() {
    std::erase_if(_registered, [](const auto &entry) { return entry.second.expired(); });
}

std::shared_ptr<ManagedObject>
ManagedObjectContext::registered(const PersistentStoreCoordinator::Row &row) {
    // The key uses the entity's root, so a row reached through a parent or a child entity maps to
    // the same object; the saved values are always refreshed, the present ones only when there are
    // no unsaved changes.
    const auto key = std::make_pair(&row.entity->root(), row.id);
    std::shared_ptr<ManagedObject> object = _registered[key].lock();
    if (!object) {
        object.reset(new ManagedObject(*row.entity, this));
        object->_id = row.id;
        _registered[key] = object;
    }
    object->_savedValues = row.values;
    // Unsaved changes stay.
    if (!object->_updated) {
        object->_values = row.values;
    }
    return object;
}

bool ManagedObjectContext::hasPendingChangesOf(const EntityDescription &entity) const {
    const auto inFamily = [&](const std::shared_ptr<ManagedObject> &object) {
        return &object->entity().root() == &entity.root();
    };
    return std::any_of(_inserted.begin(), _inserted.end(), inFamily) ||
           std::any_of(_updated.begin(), _updated.end(), inFamily);
}

Outcome<std::vector<std::shared_ptr<ManagedObject>>>
ManagedObjectContext::execute(const FetchRequest &request) {
    assert(isOnItsQueue());
    forgetReleased();
    const EntityDescription *entity = _coordinator->model()->entity(request.entityName);
    // Unsaved insertions and changes count as if saved: the store then gives every row that
    // matches, and the objects are judged, ordered and cut to the limit here.
    const bool pending = entity && hasPendingChangesOf(*entity);
    FetchRequest stored = request;
    // With pending changes the store's limit and offset are dropped: with a limit of 1, for
    // example, the store would give one row, while an inserted object that sorts first must win
    // instead, so cutting happens below after local objects join.
    if (pending) {
        stored.fetchLimit.reset();
        stored.fetchOffset = 0;
    }
    auto rows = _coordinator->fetch(stored);
    if (!rows) {
        return Failure{rows.error()};
    }
    Objects objects;
    for (const PersistentStoreCoordinator::Row &row : rows.value()) {
        auto object = registered(row);
        // Objects marked deleted in this context are left out even though their rows are still in
        // the store.
        if (!object->_deleted) {
            objects.push_back(std::move(object));
        }
    }
    if (!pending) {
        return objects;
    }
    // The family is the entity and every entity under it, so matches accepts an object of any
    // sub-entity whose present values satisfy the predicate.
    const auto family = entity->family();
    const auto matches = [&](const ManagedObject &object) {
        return std::find(family.begin(), family.end(), &object.entity()) != family.end() &&
               (!request.predicate ||
                request.predicate->evaluate([&](const std::string &key) -> const AttributeValue & {
                    return object.value(key);
                }));
    };
    // A changed object the store returned by its saved values is dropped when its present values
    // no longer match; the loop below adds changed objects that match now but were not returned,
    // once each.
    std::erase_if(objects,
                  [&](const auto &object) { return object->_updated && !matches(*object); });
    for (const auto &object : _updated) {
        if (!object->_deleted && matches(*object) &&
            std::find(objects.begin(), objects.end(), object) == objects.end()) {
            objects.push_back(object);
        }
    }
    // Inserted objects have no row, so the store never returns them; each one that matches is
    // added here.
    for (const auto &object : _inserted) {
        if (matches(*object)) {
            objects.push_back(object);
        }
    }
    // As the store orders: by the sort keys, then by row, unsaved objects last in the order
    // they were inserted (the rows they will get when saved).
    std::stable_sort(objects.begin(), objects.end(), [&](const auto &first, const auto &second) {
        for (const SortDescriptor &sort : request.sortDescriptors) {
            const int order =
                compareAttributeValues(first->value(sort.key), second->value(sort.key));
            if (order != 0) {
                return sort.ascending ? order < 0 : order > 0;
            }
        }
        // An unsaved object's id is 0, so it is mapped to the largest row to sort after every
        // saved object; stable_sort keeps the unsaved ones in the order they were inserted.
        const auto row = [](const ManagedObject &object) {
            return object._id == 0 ? std::numeric_limits<std::int64_t>::max() : object._id;
        };
        return row(*first) < row(*second);
    });
    // A negative offset counts as 0 and an offset past the end leaves nothing: with 5 objects and
    // offset 7, all 5 go; a negative limit is ignored.
    const auto offset = std::min(objects.size(), std::size_t(std::max(request.fetchOffset, 0)));
    objects.erase(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(offset));
    if (request.fetchLimit && *request.fetchLimit >= 0 &&
        objects.size() > std::size_t(*request.fetchLimit)) {
        objects.resize(std::size_t(*request.fetchLimit));
    }
    return objects;
}

bool ManagedObjectContext::hasChanges() const {
    return !_inserted.empty() || !_updated.empty() || !_deleted.empty();
}

void ManagedObjectContext::processPendingChanges() {
    assert(isOnItsQueue());
    if (_unannounced.empty()) {
        return;
    }
    // The batch is taken out before any observer runs, so changes an observer makes land in the
    // next batch instead of this one.
    const ObjectChanges changes = std::exchange(_unannounced, {});
    // An observer may add or remove observers.
    const auto observers = _observers;
    for (const auto &[token, observer] : observers) {
        observer(changes);
    }
}

// Observers hear of the batch before it is written; the changes are built from the three lists in
// their order, with id 0 for every insertion.
Outcome<void> ManagedObjectContext::save() {
    assert(isOnItsQueue());
    processPendingChanges();
    if (!hasChanges()) {
        return {};
    }
    PersistentStoreCoordinator::Changes changes;
    for (const auto &object : _inserted) {
        changes.inserted.push_back({0, &object->entity(), object->_values});
    }
    for (const auto &object : _updated) {
        changes.updated.push_back({object->_id, &object->entity(), object->_values});
    }
    for (const auto &object : _deleted) {
        changes.deleted.push_back({object->_id, &object->entity(), {}});
    }
    auto saved = _coordinator->save(changes);
    if (!saved) {
        return Failure{saved.error()};
    }
    // The code takes the saved ids by position, the index-th id for the index-th inserted object;
    // registering them means a later fetch of the same row gives back this very object.
    for (std::size_t index = 0; index < _inserted.size(); ++index) {
        ManagedObject &object = *_inserted[index];
        object._id = saved.value()[index];
        object._inserted = false;
        object._savedValues = object._values;
        _registered[{&object.entity().root(), object._id}] = _inserted[index];
    }
    for (const auto &object : _updated) {
        object->_updated = false;
        object->_savedValues = object->_values;
    }
    // Deleted objects leave the register and get a null context but keep their deleted flag.
    for (const auto &object : _deleted) {
        _registered.erase({&object->entity().root(), object->_id});
        object->_context = nullptr;
    }
    _inserted.clear();
    _updated.clear();
    _deleted.clear();
    return {};
}

void ManagedObjectContext::rollback() {
    assert(isOnItsQueue());
    // Inserted objects are detached like deleted ones, and the pending announcements are dropped,
    // so observers never hear of the undone changes.
    for (const auto &object : _inserted) {
        object->_inserted = false;
        object->_context = nullptr;
    }
    for (const auto &object : _updated) {
        object->_updated = false;
        object->_values = object->_savedValues;
    }
    for (const auto &object : _deleted) {
        object->_deleted = false;
    }
    _inserted.clear();
    _updated.clear();
    _deleted.clear();
    _unannounced = {};
}

std::uint64_t ManagedObjectContext::addChangeObserver(ChangeObserver observer) {
    // Tokens start at 1 and only grow, so a removed token is never handed out again.
    _observers.emplace(_nextObserver, std::move(observer));
    return _nextObserver++;
}

void ManagedObjectContext::removeChangeObserver(std::uint64_t token) {
    _observers.erase(token);
}

} // namespace platform::persistence
