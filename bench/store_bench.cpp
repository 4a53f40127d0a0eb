// The in-memory store against SQLite's in-memory database doing the same work on the same tree:
// a root folder, one folder per 100 items below it, N items in all.
//
//   BulkPut          the whole tree in one transaction
//   SinglePuts       N items, each put in a transaction of its own
//   UpdateAttribute  one attribute of every item changed, one transaction for the batch
//   QueryByParent    every folder's items of the item class, read back as objects
//   RemoveSubtree    the root folder with everything below it, one transaction
//
// SQLite: one table (id, parent, class, order, label, value) indexed by (parent, class) and by
// class, prepared statements, one transaction per batch.
#include "tests/support/StoreTestModel.h"

#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

// Items per folder. Items are spread over the folders round-robin, so each folder ends up with at
// most this many.
constexpr int64_t itemsPerFolder = 100;

int64_t folderCountFor(int64_t items) {
    // Ceiling division with a floor of one folder: 100 items give 1 folder, 101 give 2, and 0 give
    // 1.
    return std::max<int64_t>(1, (items + itemsPerFolder - 1) / itemsPerFolder);
}

// The framework's store with the test model described.
class StoreSide {
public:
    // The test model is described to the store before anything is put.
    StoreSide() : store(new StructMetaObjectContainerImpl()) { describeStoreTestModel(*store); }

    void putTree(int64_t itemCount) {
        auto transaction = store->createTransaction();
        Folder root;
        // The root is put first, and its reference is read after the put, so that every folder can
        // name it as parent.
        store->put(transaction, root);
        rootReference = root.getReference();
        // Example: 1000 items give 10 folders, and item i goes into folder i % 10.
        const int64_t folderCount = folderCountFor(itemCount);
        // Growing the list would copy every item object made so far, which is the benchmark's
        // own bookkeeping, not work of the store.
        folders.reserve(folderCount);
        items.reserve(itemCount);
        for (int64_t f = 0; f < folderCount; ++f) {
            Folder folder(rootReference, 0);
            store->put(transaction, folder);
            folders.push_back(folder.getReference());
        }
        for (int64_t i = 0; i < itemCount; ++i) {
            // The items are kept in the list so that updateAll can put the same objects again.
            items.emplace_back(folders[i % folderCount], 0);
            items.back().order = static_cast<int32_t>(i);
            store->put(transaction, items.back());
        }
        transaction->commit();
    }

    // Only SinglePuts uses this. Unlike putTree, it makes the folders with no root above them.
    void putFolders(int64_t itemCount) {
        auto transaction = store->createTransaction();
        for (int64_t f = 0; f < folderCountFor(itemCount); ++f) {
            Folder folder;
            store->put(transaction, folder);
            folders.push_back(folder.getReference());
        }
        transaction->commit();
    }

    // Needs putFolders first: with an empty folder list the modulo divides by zero. Each put runs
    // without a caller's transaction, and the items are not kept.
    void putSingly(int64_t itemCount) {
        for (int64_t i = 0; i < itemCount; ++i) {
            Item item(folders[i % folders.size()], 0);
            item.order = static_cast<int32_t>(i);
            store->put(item);
        }
    }

    // Only items made by putTree are in the list. Each call raises every value by one, so each
    // call changes all of them.
    void updateAll() {
        auto transaction = store->createTransaction();
        for (Item &item : items) {
            item.value += 1.0;
            store->put(transaction, item);
        }
        transaction->commit();
    }

    // One query per folder for objects of the item class. After putTree the total equals the item
    // count.
    int64_t queryAll() {
        int64_t found = 0;
        for (const Reference &folder : folders) {
            const auto result = store->query(folder, Item::type, false,
                                             constants::matchAllCriterion, 0, -1, MStringCRef());
            found += result->size();
        }
        return found;
    }

    // Removes the root and everything below it. rootReference is only set by putTree.
    void removeTree() { store->remove(rootReference); }

private:
    MSimpleSharedPointer<StructMetaObjectContainerImpl> store;
    Reference rootReference;
    std::vector<Reference> folders;
    std::vector<Item> items;
};

// The peer: SQLite in memory, with the same tree as rows.
class SqliteSide {
public:
    // The database is opened in memory. The table, its two indexes and every statement are
    // prepared once, here.
    SqliteSide() {
        check(sqlite3_open(":memory:", &database));
        execute("CREATE TABLE objects (id INTEGER PRIMARY KEY, parent INTEGER, class INTEGER, "
                "ordering INTEGER, label TEXT, value REAL)");
        // This (parent, class) index serves the select in queryAll.
        execute("CREATE INDEX objects_by_parent ON objects (parent, class)");
        execute("CREATE INDEX objects_by_class ON objects (class)");
        insert = prepare("INSERT INTO objects (id, parent, class, ordering, label, value) "
                         "VALUES (?, ?, ?, ?, ?, ?)");
        update = prepare("UPDATE objects SET value = ? WHERE id = ?");
        select = prepare("SELECT id, parent, class, ordering, label, value FROM objects "
                         "WHERE parent = ? AND class = ?");
        // The recursion starts from the bound root id, then adds every row whose parent is already
        // in the set. The delete then removes the root and all its descendants in one statement.
        removeSubtree = prepare(
            "WITH RECURSIVE below(id) AS (SELECT ? UNION ALL SELECT objects.id FROM objects "
            "JOIN below ON objects.parent = below.id) "
            "DELETE FROM objects WHERE id IN below");
        // BEGIN and COMMIT are prepared statements, so run() can step them like any other
        // statement.
        begin = prepare("BEGIN");
        commit = prepare("COMMIT");
    }
    ~SqliteSide() {
        // SQLite will not close a connection that still has unfinalized statements, so every
        // statement is finalized first.
        for (sqlite3_stmt *statement : {insert, update, select, removeSubtree, begin, commit}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(database);
    }
    // Copying is deleted: two copies would finalize the same statements and close the same
    // database twice.
    SqliteSide(const SqliteSide &) = delete;
    SqliteSide &operator=(const SqliteSide &) = delete;

    void putTree(int64_t itemCount) {
        run(begin);
        // Ids come from nextId, which starts at 1. The root's parent of 0 therefore matches no
        // row.
        rootId = nextId++;
        insertRow(rootId, 0, folderClass, 0, 0.0);
        const int64_t folderCount = folderCountFor(itemCount);
        folders.reserve(folderCount);
        items.reserve(itemCount);
        for (int64_t f = 0; f < folderCount; ++f) {
            folders.push_back(nextId++);
            insertRow(folders.back(), rootId, folderClass, 0, 0.0);
        }
        for (int64_t i = 0; i < itemCount; ++i) {
            // Each item's id and value are kept so that updateAll can update the row by id.
            items.push_back({nextId++, 0.0});
            insertRow(items.back().id, folders[i % folderCount], itemClass, i, 0.0);
        }
        run(commit);
    }

    void putFolders(int64_t itemCount) {
        run(begin);
        for (int64_t f = 0; f < folderCountFor(itemCount); ++f) {
            folders.push_back(nextId++);
            // Parent 0 marks these folders as having no parent, which mirrors the store's
            // putFolders.
            insertRow(folders.back(), 0, folderClass, 0, 0.0);
        }
        run(commit);
    }

    void putSingly(int64_t itemCount) {
        for (int64_t i = 0; i < itemCount; ++i) {
            // Each row gets its own BEGIN and COMMIT, matching the store's puts without a
            // transaction.
            run(begin);
            insertRow(nextId++, folders[i % folders.size()], itemClass, i, 0.0);
            run(commit);
        }
    }

    void updateAll() {
        run(begin);
        // Only the rows made by putTree are here. Each value is raised in memory and then written
        // with the prepared update.
        for (Row &item : items) {
            item.value += 1.0;
            sqlite3_bind_double(update, 1, item.value);
            sqlite3_bind_int64(update, 2, item.id);
            run(update);
        }
        run(commit);
    }

    int64_t queryAll() {
        int64_t found = 0;
        for (int64_t folder : folders) {
            sqlite3_bind_int64(select, 1, folder);
            sqlite3_bind_int(select, 2, itemClass);
            // Stepping stops on any result other than a row, including SQLITE_DONE.
            while (sqlite3_step(select) == SQLITE_ROW) {
                // Read every column back, as the store hands out whole objects.
                QueriedRow row{sqlite3_column_int64(select, 0),
                               sqlite3_column_int64(select, 1),
                               sqlite3_column_int(select, 2),
                               sqlite3_column_int(select, 3),
                               reinterpret_cast<const char *>(sqlite3_column_text(select, 4)),
                               sqlite3_column_double(select, 5)};
                benchmark::DoNotOptimize(row);
                ++found;
            }
            // The reset lets the statement be bound and stepped again for the next folder.
            sqlite3_reset(select);
        }
        return found;
    }

    void removeTree() {
        run(begin);
        sqlite3_bind_int64(removeSubtree, 1, rootId);
        run(removeSubtree);
        run(commit);
    }

private:
    // These class codes stand in the class column for the store's Folder and Item types.
    static constexpr int folderClass = 1;
    static constexpr int itemClass = 2;
    struct Row {
        int64_t id;
        double value;
    };
    struct QueriedRow {
        int64_t id;
        int64_t parent;
        int classCode;
        int order;
        std::string label;
        double value;
    };

    void check(int result) {
        // SQLITE_DONE and SQLITE_ROW pass as well as SQLITE_OK, because this checks step results
        // too. Any other code prints the error and aborts.
        if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(database));
            std::abort();
        }
    }
    void execute(const char *sql) { check(sqlite3_exec(database, sql, nullptr, nullptr, nullptr)); }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *statement = nullptr;
        // A length of -1 makes SQLite read the SQL up to its terminating NUL.
        check(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr));
        return statement;
    }
    void run(sqlite3_stmt *statement) {
        // A single step finishes an insert, update, delete, BEGIN or COMMIT. The reset makes the
        // statement ready to run again.
        check(sqlite3_step(statement));
        sqlite3_reset(statement);
    }
    void insertRow(int64_t id, int64_t parent, int classCode, int64_t order, double value) {
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_int64(insert, 2, parent);
        sqlite3_bind_int(insert, 3, classCode);
        sqlite3_bind_int64(insert, 4, order);
        // Every label is the empty string. SQLITE_STATIC tells SQLite the text outlives the
        // statement, so SQLite does not copy it.
        sqlite3_bind_text(insert, 5, "", 0, SQLITE_STATIC);
        sqlite3_bind_double(insert, 6, value);
        run(insert);
    }

    sqlite3 *database = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *update = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *removeSubtree = nullptr;
    sqlite3_stmt *begin = nullptr;
    sqlite3_stmt *commit = nullptr;
    // Ids start at 1, which leaves 0 free as the parent of top-level rows.
    int64_t nextId = 1;
    int64_t rootId = 0;
    std::vector<int64_t> folders;
    std::vector<Row> items;
};

// Each benchmark builds a fresh side outside the timed part of every iteration.
template <class Side> void BulkPut(benchmark::State &state) {
    // Constructing and destroying the side happen with timing paused, so only the puts are timed.
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<Side>();
        state.ResumeTiming();
        side->putTree(state.range(0));
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Side> void SinglePuts(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<Side>();
        // The folders are put untimed, so the timed part is only the per-item transactions.
        side->putFolders(state.range(0));
        state.ResumeTiming();
        side->putSingly(state.range(0));
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Side> void UpdateAttribute(benchmark::State &state) {
    // A single tree serves every iteration, and the values keep growing by one per iteration.
    Side side;
    side.putTree(state.range(0));
    for (auto _ : state) {
        side.updateAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Side> void QueryByParent(benchmark::State &state) {
    Side side;
    side.putTree(state.range(0));
    for (auto _ : state) {
        // DoNotOptimize keeps the count and the query work from being discarded.
        benchmark::DoNotOptimize(side.queryAll());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Side> void RemoveSubtree(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<Side>();
        // The tree is built untimed, so only the removal is timed.
        side->putTree(state.range(0));
        state.ResumeTiming();
        side->removeTree();
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark *benchmark) {
    // These sizes range from 1 folder (100 items) to 1000 folders (100000 items).
    for (int64_t n : {100, 1000, 10000, 100000}) {
        benchmark->Arg(n);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

// Each operation is registered once for the store and once for SQLite, with the same sizes.
BENCHMARK(BulkPut<StoreSide>)->Apply(sizes);
BENCHMARK(BulkPut<SqliteSide>)->Apply(sizes);
BENCHMARK(SinglePuts<StoreSide>)->Apply(sizes);
BENCHMARK(SinglePuts<SqliteSide>)->Apply(sizes);
BENCHMARK(UpdateAttribute<StoreSide>)->Apply(sizes);
BENCHMARK(UpdateAttribute<SqliteSide>)->Apply(sizes);
BENCHMARK(QueryByParent<StoreSide>)->Apply(sizes);
BENCHMARK(QueryByParent<SqliteSide>)->Apply(sizes);
BENCHMARK(RemoveSubtree<StoreSide>)->Apply(sizes);
BENCHMARK(RemoveSubtree<SqliteSide>)->Apply(sizes);

} // namespace
