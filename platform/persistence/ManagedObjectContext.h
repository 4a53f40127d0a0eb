// A scratch pad of objects over a store: objects are inserted, changed and deleted here, and a
// save writes all of it to the store in one transaction. Fetches read the store; an object that
// is fetched twice is the same object.
//
// A context belongs to a queue and is used only there: a main-queue context on the main thread,
// a private-queue context on its own serial worker, reached through perform (later) and
// performAndWait. After every batch of changes (processPendingChanges, which save does first)
// the context tells its change observers what was inserted, changed and deleted, as the
// objects-did-change notification does.
#pragma once

#include "platform/Outcome.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/persistence/FetchRequest.h"
#include "platform/persistence/ManagedObject.h"
#include "platform/persistence/PersistentStoreCoordinator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::persistence {

class ManagedObjectContext {
public:
    enum class ConcurrencyType { mainQueue, privateQueue };

    struct ObjectChanges {
        std::vector<std::shared_ptr<ManagedObject>> inserted;
        std::vector<std::shared_ptr<ManagedObject>> updated;
        std::vector<std::shared_ptr<ManagedObject>> deleted;
        bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
    };
    using ChangeObserver = std::function<void(const ObjectChanges &)>;

    ManagedObjectContext(ConcurrencyType type,
                         std::shared_ptr<PersistentStoreCoordinator> coordinator);
    // Runs what a private queue still holds first.
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext &) = delete;
    ManagedObjectContext &operator=(const ManagedObjectContext &) = delete;

    ConcurrencyType concurrencyType() const { return _type; }
    const std::shared_ptr<PersistentStoreCoordinator> &coordinator() const { return _coordinator; }

    // The block runs later on the context's queue (the main run loop for a main-queue context;
    // dropped and logged while there is none).
    void perform(std::function<void()> block);
    // The block runs on the context's queue before this returns; at once when the caller is
    // there already.
    void performAndWait(const std::function<void()> &block);

    // A new object of the entity, inserted; or why not (no such entity).
    Outcome<std::shared_ptr<ManagedObject>> insertNewObject(const std::string &entityName);
    // An object of this context; deleting an inserted object forgets it.
    void deleteObject(const std::shared_ptr<ManagedObject> &object);
    // The objects as if every unsaved change were saved: deleted objects are left out, inserted
    // and changed ones judged by their present values.
    Outcome<std::vector<std::shared_ptr<ManagedObject>>> execute(const FetchRequest &request);

    bool hasChanges() const;
    // Whether the caller runs where the context may be used (asserted by every operation that
    // reads or changes objects).
    bool isOnItsQueue() const;
    // Tells the change observers of the changes since the last time, if any.
    void processPendingChanges();
    // Writes every insertion, change and deletion in one transaction. On failure the store and
    // the context stay as they were.
    Outcome<void> save();
    // Forgets every unsaved change: inserted objects leave, changed ones take their saved values
    // again, deleted ones come back.
    void rollback();

    std::uint64_t addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(std::uint64_t token);

private:
    friend class ManagedObject;
    void objectChanged(ManagedObject &object);
    std::shared_ptr<ManagedObject> registered(const PersistentStoreCoordinator::Row &row);
    bool hasPendingChangesOf(const EntityDescription &entity) const;
    // Drops objects nobody holds any more from the register.
    void forgetReleased();

    ConcurrencyType _type;
    std::shared_ptr<PersistentStoreCoordinator> _coordinator;
    std::unique_ptr<SerialQueue> _queue; // private queue only

    // Unsaved changes, in the order they were made.
    std::vector<std::shared_ptr<ManagedObject>> _inserted;
    std::vector<std::shared_ptr<ManagedObject>> _updated;
    std::vector<std::shared_ptr<ManagedObject>> _deleted;
    ObjectChanges _unannounced;
    // Saved objects by entity root and row.
    std::map<std::pair<const EntityDescription *, std::int64_t>, std::weak_ptr<ManagedObject>>
        _registered;

    std::uint64_t _nextObserver = 1;
    std::map<std::uint64_t, ChangeObserver> _observers;
};

} // namespace platform::persistence
