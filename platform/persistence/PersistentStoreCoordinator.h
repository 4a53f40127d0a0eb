// The store of one model in one SQLite file. Each root entity has a table of its name with an
// "_id" (the row's number) and an "_entity" column (the entity of the row, the root or one below
// it) and a column for every attribute of the entities of its family. Opening the file creates
// the tables and adds the columns a table lacks, so that a store made with an older model opens
// with a newer one that adds entities or attributes.
//
// Every statement is prepared with parameters; names in its text come from the model only
// (identifiers, see ManagedObjectModel.h), and keys of requests are checked against it. The
// coordinator may be used from any thread: one connection, one statement at a time.
#pragma once

#include "platform/Outcome.h"
#include "platform/persistence/FetchRequest.h"
#include "platform/persistence/ManagedObjectModel.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace platform::persistence {

class PersistentStoreCoordinator {
public:
    static Outcome<std::shared_ptr<PersistentStoreCoordinator>>
    open(std::shared_ptr<const ManagedObjectModel> model, const std::filesystem::path &file);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator &) = delete;
    PersistentStoreCoordinator &operator=(const PersistentStoreCoordinator &) = delete;

    const std::shared_ptr<const ManagedObjectModel> &model() const { return _model; }
    const std::filesystem::path &file() const { return _file; }

    // One stored object: values in the order of its entity's attributes.
    struct Row {
        std::int64_t id = 0;
        const EntityDescription *entity = nullptr;
        std::vector<AttributeValue> values;
    };
    Outcome<std::vector<Row>> fetch(const FetchRequest &request);

    struct Changes {
        // Rows to add (their ids are ignored), to rewrite and to remove (by entity and id).
        std::vector<Row> inserted;
        std::vector<Row> updated;
        std::vector<Row> deleted;
    };
    // All changes in one transaction: all or none. The ids of the inserted rows, in order.
    Outcome<std::vector<std::int64_t>> save(const Changes &changes);

private:
    PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model,
                               std::filesystem::path file, sqlite3 *database);
    Outcome<void> createTables();

    std::shared_ptr<const ManagedObjectModel> _model;
    std::filesystem::path _file;
    std::mutex _mutex;
    sqlite3 *_database;
};

} // namespace platform::persistence
