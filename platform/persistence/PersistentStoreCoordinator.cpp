// The SQLite side of the object store: tables, fetches and saves.
#include "platform/persistence/PersistentStoreCoordinator.h"

#include "platform/persistence/KeyedArchive.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <map>
#include <set>
#include <string>

namespace platform::persistence {
namespace {

// No escaping is done: every name passed here is either a model name, which is an identifier, or a
// sort key already checked against the model, so none of them contains a quote.
std::string quoted(const std::string &name) {
    return "\"" + name + "\"";
}

// Maps each attribute type to the SQLite column type used when a column is added. Decimal and date
// values are stored as REAL, and transformable values as BLOB holding their keyed archive. The
// trailing return covers a value outside the listed enumerators.
const char *columnType(AttributeType type) {
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        return "INTEGER";
    case AttributeType::decimal:
    case AttributeType::doubleType:
    case AttributeType::floatType:
    case AttributeType::date:
        return "REAL";
    case AttributeType::string:
        return "TEXT";
    case AttributeType::binaryData:
    case AttributeType::transformable:
        return "BLOB";
    }
    return "BLOB";
}

// One prepared statement, finalised with the object.
class Statement {
public:
    // The prepare status is kept rather than reported. If prepare fails, bind and step do nothing,
    // and failure() later reports the connection's message.
    Statement(sqlite3 *database, const std::string &text) : _database(database) {
        _status =
            sqlite3_prepare_v2(database, text.c_str(), int(text.size()), &_statement, nullptr);
    }
    // sqlite3_finalize accepts a null statement, so a statement that failed to prepare is released
    // without a check.
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepared() const { return _status == SQLITE_OK; }
    // Parameters are numbered 1, 2, 3… in call order, so callers must bind in the order the "?"
    // marks appear in the text. The first bind error is kept in _status, and later binds and steps
    // are skipped.
    void bind(const AttributeValue &value) {
        const int index = ++_bound;
        struct Binder {
            sqlite3_stmt *statement;
            int index;
            int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
            int operator()(std::int64_t number) const {
                return sqlite3_bind_int64(statement, index, number);
            }
            int operator()(double number) const {
                return sqlite3_bind_double(statement, index, number);
            }
            // A boolean is stored as the integer 0 or 1. column() turns it back into a bool by
            // testing for non-zero.
            int operator()(bool flag) const { return sqlite3_bind_int(statement, index, flag); }
            // SQLITE_TRANSIENT makes SQLite copy the text, so the value may go away before the
            // statement is stepped.
            int operator()(const std::string &text) const {
                return sqlite3_bind_text64(statement, index, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            int operator()(const Bytes &bytes) const {
                return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(),
                                           SQLITE_TRANSIENT);
            }
            // Objects are archived before they reach a statement (storable).
            int operator()(const ObjectPointer &) const { return SQLITE_MISUSE; }
        };
        if (_status == SQLITE_OK) {
            _status = std::visit(Binder{_statement, index}, value);
        }
    }
    // SQLITE_ROW or SQLITE_DONE; anything else is a failure.
    int step() {
        // Once a prepare, bind or step has failed, the stored code is returned without stepping
        // again. This ends the loops in run() and in callers that loop while step() gives
        // SQLITE_ROW.
        if (_status != SQLITE_OK) {
            return _status;
        }
        const int result = sqlite3_step(_statement);
        // Only a real error is recorded. SQLITE_DONE leaves _status at SQLITE_OK, so failure()
        // reports success after the last row.
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            _status = result;
        }
        return result;
    }
    // For statements whose result rows are not wanted: any rows are stepped past and dropped, and
    // only the outcome is returned.
    Outcome<void> run() {
        while (step() == SQLITE_ROW) {
        }
        return failure();
    }
    // The message comes from the connection's most recent call. For that reason it is read while
    // the caller still holds the coordinator's lock.
    Outcome<void> failure() const {
        if (_status == SQLITE_OK) {
            return {};
        }
        return Failure{sqlite3_errmsg(_database)};
    }
    // The conversion follows the storage class of the stored value, guided by the attribute's
    // type. For example, a stored 7 for an integer32 attribute comes back as int64 7, while a
    // stored 7 for a double attribute comes back as 7.0.
    AttributeValue column(int index, AttributeType type) const {
        switch (sqlite3_column_type(_statement, index)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            if (type == AttributeType::boolean) {
                return sqlite3_column_int64(_statement, index) != 0;
            }
            // An int64 is kept only when fitsAttributeType accepts an int64 for the type but not a
            // double. Every other type receives the integer converted to double.
            if (fitsAttributeType(std::int64_t(0), type) && !fitsAttributeType(0.0, type)) {
                return std::int64_t(sqlite3_column_int64(_statement, index));
            }
            return double(sqlite3_column_int64(_statement, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(_statement, index);
        case SQLITE_TEXT:
            return std::string(
                reinterpret_cast<const char *>(sqlite3_column_text(_statement, index)),
                std::size_t(sqlite3_column_bytes(_statement, index)));
        // The remaining storage class is SQLITE_BLOB.
        default: {
            const auto *bytes =
                static_cast<const std::uint8_t *>(sqlite3_column_blob(_statement, index));
            Bytes data(bytes, bytes + sqlite3_column_bytes(_statement, index));
            if (type == AttributeType::transformable) {
                // Bytes that hold no archive of a known class stay bytes.
                if (auto object = KeyedArchive::unarchive(data)) {
                    return ObjectPointer(object.value());
                }
            }
            return data;
        }
        }
    }
    // A NULL column gives an empty text here, unlike column(), which gives nil.
    std::string text(int index) const {
        const unsigned char *text = sqlite3_column_text(_statement, index);
        return text ? reinterpret_cast<const char *>(text) : "";
    }
    std::int64_t integer(int index) const { return sqlite3_column_int64(_statement, index); }

private:
    sqlite3 *_database;
    sqlite3_stmt *_statement = nullptr;
    int _status = SQLITE_OK;
    int _bound = 0;
};

// Runs a statement without parameters, such as a transaction command or a schema change, and
// discards any rows.
Outcome<void> execute(sqlite3 *database, const std::string &text) {
    Statement statement(database, text);
    return statement.run();
}

// A transaction that rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start. A conflict with another writer therefore shows
    // at begin, after the busy timeout, rather than at a later write.
    explicit Transaction(sqlite3 *database) : _database(database) {
        _begun = execute(database, "BEGIN IMMEDIATE");
    }
    // Every early return from createTables or save ends up here and undoes the partial work. The
    // outcome of the ROLLBACK itself is ignored.
    ~Transaction() {
        if (_begun && !_committed) {
            execute(_database, "ROLLBACK");
        }
    }
    const Outcome<void> &begun() const { return _begun; }
    // _committed is set only when COMMIT succeeds. After a failed COMMIT the destructor still
    // issues a ROLLBACK.
    Outcome<void> commit() {
        Outcome<void> committed = execute(_database, "COMMIT");
        _committed = bool(committed);
        return committed;
    }

private:
    sqlite3 *_database;
    Outcome<void> _begun;
    bool _committed = false;
};

// The columns of a family's table: every attribute of every entity of the family, once.
std::vector<AttributeDescription> familyColumns(const EntityDescription &entity) {
    // Attributes are collected in the order of family() and then each entity's attributes, keeping
    // the first attribute of each name along with its type. Two entities of a family with a
    // same-named attribute therefore share one column. For example, Location {name} and
    // StaticLocation {name, latitude} give [name, latitude].
    std::vector<AttributeDescription> columns;
    for (const EntityDescription *member : entity.family()) {
        for (const AttributeDescription &attribute : member->attributes()) {
            if (std::none_of(columns.begin(), columns.end(),
                             [&](const auto &c) { return c.name == attribute.name; })) {
                columns.push_back(attribute);
            }
        }
    }
    return columns;
}

// Binds the values of a row as the store keeps them: objects as their keyed archives.
Outcome<void> bindValues(Statement &statement, const PersistentStoreCoordinator::Row &row) {
    // Value index i belongs to attribute i of the row's entity, as the Row contract requires.
    // Values take the parameter numbers that follow anything already bound.
    for (std::size_t index = 0; index < row.values.size(); ++index) {
        const auto *object = std::get_if<ObjectPointer>(&row.values[index]);
        if (!object) {
            statement.bind(row.values[index]);
        } else if (*object && (*object)->coding()) {
            statement.bind(KeyedArchive::archivedData(*(*object)->coding()));
        } else {
            return Failure{"the value of \"" + row.entity->attributes()[index].name + "\" of " +
                           row.entity->name() + " cannot be archived"};
        }
    }
    return {};
}

} // namespace

// Takes ownership of the open connection, which the destructor closes.
PersistentStoreCoordinator::PersistentStoreCoordinator(
    std::shared_ptr<const ManagedObjectModel> model, std::filesystem::path file, sqlite3 *database)
    : _model(std::move(model)), _file(std::move(file)), _database(database) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() {
    // sqlite3_close_v2 accepts a null handle and defers the close until any unfinalised statements
    // are finished.
    sqlite3_close_v2(_database);
}

Outcome<std::shared_ptr<PersistentStoreCoordinator>>
PersistentStoreCoordinator::open(std::shared_ptr<const ManagedObjectModel> model,
                                 const std::filesystem::path &file) {
    assert(model);
    sqlite3 *database = nullptr;
    // FULLMUTEX serialises the connection inside SQLite as well. Every method also holds _mutex
    // around its statements.
    const int opened = sqlite3_open_v2(
        file.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (opened != SQLITE_OK) {
        // SQLite may allocate a handle even when opening fails. The message is taken from that
        // handle, or from the code when there is none, and the handle is then released.
        std::string problem = database ? sqlite3_errmsg(database) : sqlite3_errstr(opened);
        sqlite3_close_v2(database);
        return Failure{"cannot open the store " + file.string() + ": " + problem};
    }
    // Another process may hold the file for a moment.
    sqlite3_busy_timeout(database, 5000);
    // A quoted name that names no column is an error, not a text: SQLite's leniency would make a
    // column the table lacks compare as its own name and match no row.
    sqlite3_db_config(database, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // DQS_DDL does the same for schema statements such as CREATE TABLE and ALTER TABLE.
    sqlite3_db_config(database, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // new is used because the constructor is private and std::make_shared cannot reach it.
    std::shared_ptr<PersistentStoreCoordinator> coordinator(
        new PersistentStoreCoordinator(std::move(model), file, database));
    // On failure the only shared_ptr is dropped here, so the connection is closed before the
    // Failure is returned.
    if (auto created = coordinator->createTables(); !created) {
        return Failure{"cannot prepare the store " + file.string() + ": " + created.error()};
    }
    return coordinator;
}

// All table creation and column additions run in one transaction. A store is therefore either
// fully brought up to the model or left unchanged.
Outcome<void> PersistentStoreCoordinator::createTables() {
    std::lock_guard lock(_mutex);
    Transaction transaction(_database);
    if (!transaction.begun()) {
        return transaction.begun();
    }
    // Only root entities get a table. Every entity below a root stores its rows in the root's
    // table, told apart by "_entity".
    for (const auto &entity : _model->entities()) {
        if (entity->parent()) {
            continue;
        }
        const std::string table = quoted(entity->name());
        // IF NOT EXISTS leaves an existing table and its rows in place; only missing columns are
        // added below.
        auto created = execute(_database, "CREATE TABLE IF NOT EXISTS " + table +
                                              " (\"_id\" INTEGER PRIMARY KEY, \"_entity\" TEXT "
                                              "NOT NULL)");
        if (!created) {
            return created;
        }
        std::set<std::string> present;
        Statement columns(_database, "PRAGMA table_info(" + table + ")");
        while (columns.step() == SQLITE_ROW) {
            present.insert(columns.text(1));
        }
        if (auto listed = columns.failure(); !listed) {
            return listed;
        }
        // A table made by something else may lack the store's own columns, which no newer
        // model adds.
        for (const char *own : {"_id", "_entity"}) {
            if (present.count(own) == 0) {
                return Failure{"the table " + table + " lacks the column \"" + own +
                               "\" that every stored object has"};
            }
        }
        // Missing columns are added. Columns that are present are neither type-checked nor
        // changed, and columns the model no longer names are kept.
        for (const AttributeDescription &column : familyColumns(*entity)) {
            if (present.count(column.name) == 0) {
                auto added =
                    execute(_database, "ALTER TABLE " + table + " ADD COLUMN " +
                                           quoted(column.name) + " " + columnType(column.type));
                if (!added) {
                    return added;
                }
            }
        }
    }
    return transaction.commit();
}

Outcome<std::vector<PersistentStoreCoordinator::Row>>
PersistentStoreCoordinator::fetch(const FetchRequest &request) {
    // request.entityName is only ever looked up in the model. Anything that is not an entity fails
    // here before any SQL text is built.
    const EntityDescription *entity = _model->entity(request.entityName);
    if (!entity) {
        return Failure{"\"" + request.entityName + "\" is no entity of the model"};
    }
    // The family's columns are selected in this order after "_id" and "_entity", so columns[i] is
    // result column i + 2.
    const std::vector<AttributeDescription> columns = familyColumns(*entity);
    std::string text = "SELECT \"_id\", \"_entity\"";
    for (const AttributeDescription &column : columns) {
        text += ", " + quoted(column.name);
    }
    // The query reads the root's table and keeps only rows of the requested family. For example,
    // Location with family {Location, StaticLocation} gives "_entity" IN (?, ?), with both names
    // bound.
    text += " FROM " + quoted(entity->root().name()) + " WHERE \"_entity\" IN (";
    std::vector<AttributeValue> bindings;
    for (const EntityDescription *member : entity->family()) {
        text += bindings.empty() ? "?" : ", ?";
        bindings.emplace_back(member->name());
    }
    text += ")";
    // The predicate appends its bindings after the family names, matching the order of the "?"
    // marks in the text.
    if (request.predicate) {
        auto condition = request.predicate->sql(*entity, bindings);
        if (!condition) {
            return Failure{condition.error()};
        }
        text += " AND (" + condition.value() + ")";
    }
    std::string order;
    for (const SortDescriptor &sort : request.sortDescriptors) {
        // A sort key must be an attribute of the requested entity itself, own or inherited. An
        // attribute found only on an entity below it is refused.
        if (!entity->attribute(sort.key)) {
            return Failure{"\"" + sort.key + "\" is no attribute of " + entity->name()};
        }
        order += (order.empty() ? " ORDER BY " : ", ") + quoted(sort.key) +
                 (sort.ascending ? " ASC" : " DESC");
    }
    // The row number last, so that equal keys come in a fixed order.
    text += order + (order.empty() ? " ORDER BY " : ", ") + "\"_id\" LIMIT ? OFFSET ?";
    // A LIMIT of -1 means no limit to SQLite. A negative offset is clamped to 0.
    bindings.emplace_back(std::int64_t(request.fetchLimit.value_or(-1)));
    bindings.emplace_back(std::int64_t(std::max(request.fetchOffset, 0)));

    // The lock is taken only when the connection is first used. Building the text and bindings
    // above touches no shared state.
    std::lock_guard lock(_mutex);
    Statement statement(_database, text);
    for (const AttributeValue &binding : bindings) {
        statement.bind(binding);
    }
    std::vector<Row> rows;
    while (statement.step() == SQLITE_ROW) {
        Row row;
        row.id = statement.integer(0);
        // A row whose "_entity" names no entity of the current model is skipped.
        row.entity = _model->entity(statement.text(1));
        if (!row.entity) {
            continue; // an entity a later model dropped
        }
        // Values follow the row's own entity, which may sit below the requested one and have more
        // attributes. Each attribute is found by name among the selected columns, and a name that
        // is absent there gives nil.
        for (const AttributeDescription &attribute : row.entity->attributes()) {
            const auto column = std::find_if(columns.begin(), columns.end(), [&](const auto &c) {
                return c.name == attribute.name;
            });
            row.values.push_back(
                column == columns.end()
                    ? AttributeValue()
                    : statement.column(int(column - columns.begin()) + 2, attribute.type));
        }
        rows.push_back(std::move(row));
    }
    // A step error ends the fetch, and the rows gathered so far are dropped.
    if (auto fetched = statement.failure(); !fetched) {
        return Failure{fetched.error()};
    }
    return rows;
}

Outcome<std::vector<std::int64_t>> PersistentStoreCoordinator::save(const Changes &changes) {
    std::lock_guard lock(_mutex);
    // Each failure below returns before commit, and the transaction's destructor rolls back. A
    // save thus writes all its changes or none of them.
    Transaction transaction(_database);
    if (!transaction.begun()) {
        return Failure{transaction.begun().error()};
    }
    std::vector<std::int64_t> ids;
    // Inserts run first, then updates, then deletes. A row that appears in both updated and
    // deleted therefore ends up deleted.
    for (const Row &row : changes.inserted) {
        assert(row.entity && row.values.size() == row.entity->attributes().size());
        std::string names = "\"_entity\"";
        std::string places = "?";
        for (const AttributeDescription &attribute : row.entity->attributes()) {
            names += ", " + quoted(attribute.name);
            places += ", ?";
        }
        // A statement is prepared for each row, because the column list depends on the row's
        // entity.
        Statement statement(_database, "INSERT INTO " + quoted(row.entity->root().name()) + " (" +
                                           names + ") VALUES (" + places + ")");
        // The entity name takes parameter 1, and the attribute values take 2 onward.
        statement.bind(row.entity->name());
        if (auto bound = bindValues(statement, row); !bound) {
            return Failure{bound.error()};
        }
        if (auto inserted = statement.run(); !inserted) {
            return Failure{inserted.error()};
        }
        // The new rowid is the row's "_id", since an INTEGER PRIMARY KEY column is the rowid.
        // Reading it under the lock keeps other statements of this coordinator from changing it.
        ids.push_back(sqlite3_last_insert_rowid(_database));
    }
    for (const Row &row : changes.updated) {
        assert(row.entity && row.values.size() == row.entity->attributes().size());
        std::string assignments;
        for (const AttributeDescription &attribute : row.entity->attributes()) {
            assignments += (assignments.empty() ? "" : ", ") + quoted(attribute.name) + " = ?";
        }
        // An entity with no attributes has nothing to rewrite, so its row is skipped without
        // checking that it exists.
        if (assignments.empty()) {
            continue;
        }
        Statement statement(_database, "UPDATE " + quoted(row.entity->root().name()) + " SET " +
                                           assignments + " WHERE \"_id\" = ?");
        if (auto bound = bindValues(statement, row); !bound) {
            return Failure{bound.error()};
        }
        // The id is bound last, matching the WHERE mark that follows all the SET marks.
        statement.bind(row.id);
        if (auto updated = statement.run(); !updated) {
            return Failure{updated.error()};
        }
    }
    for (const Row &row : changes.deleted) {
        // The entity only chooses the table. Deleting an id that matches no row is not a failure.
        Statement statement(_database, "DELETE FROM " + quoted(row.entity->root().name()) +
                                           " WHERE \"_id\" = ?");
        statement.bind(row.id);
        if (auto deleted = statement.run(); !deleted) {
            return Failure{deleted.error()};
        }
    }
    // Ids are returned only after a successful commit. On failure none of the inserts remain.
    if (auto committed = transaction.commit(); !committed) {
        return Failure{committed.error()};
    }
    return ids;
}

} // namespace platform::persistence
