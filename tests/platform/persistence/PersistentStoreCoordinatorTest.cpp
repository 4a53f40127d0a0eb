// The SQLite store: objects written by one coordinator and read by another as the sqlite3 tool
// reads them, columns added for a newer model, and keys with SQL in them refused with the table
// left intact.
#include "platform/persistence/PersistentStoreCoordinator.h"

#include "tests/support/LocationStoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform::persistence;

namespace {

class PersistentStoreCoordinatorTest : public testsupport::LocationStoreFixture {
protected:
    // Places 0 to count - 1: kind "peak" for every third, none for every tenth, else "lake";
    // (order, height) differ for every pair, so that the order of a fetch is fixed by them.
    void saveStaticLocations(int count) {
        auto coordinator = openStore();
        ASSERT_TRUE(coordinator);
        Context context(Context::ConcurrencyType::mainQueue, coordinator);
        for (int i = 0; i < count; ++i) {
            auto place = context.insertNewObject("StaticLocation").value();
            place->setValue("name", "place " + std::to_string(i));
            place->setValue("order", std::to_string(i % 7));
            if (i % 10 != 0) {
                place->setValue("kind", std::string(i % 3 == 0 ? "peak" : "lake"));
            }
            place->setValue("latitude", 45 + (i * 37 % 1000) / 100.0);
            place->setValue("longitude", 5 + (i * 53 % 700) / 100.0);
            place->setValue("height", double(i * 91 % 500));
        }
        auto saved = context.save();
        ASSERT_TRUE(saved) << saved.error();
    }
    static std::vector<std::string> names(const std::vector<Coordinator::Row> &rows) {
        std::vector<std::string> result;
        for (const auto &row : rows) {
            result.push_back(std::get<std::string>(row.values[0]));
        }
        return result;
    }
};

TEST_F(PersistentStoreCoordinatorTest, SavedObjectsReadBackAsTheSqliteToolReadsThem) {
    // Written by another process, which has ended when this one reads.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        saveStaticLocations(1000);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    auto coordinator = openStore();
    ASSERT_TRUE(coordinator);
    FetchRequest request;
    request.entityName = "StaticLocation";
    request.predicate = Predicate::parse("kind = %@ AND latitude >= %@ AND height != nil",
                                         {std::string("peak"), 47.0})
                            .value();
    request.sortDescriptors = {{"order", true}, {"height", false}};
    request.fetchLimit = 25;
    request.fetchOffset = 10;
    auto rows = coordinator->fetch(request);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows.value().size(), 25u);

    const auto reference = sqliteTool(
        "SELECT name FROM Location WHERE _entity = 'StaticLocation' AND kind = 'peak' AND "
        "latitude >= 47.0 AND height IS NOT NULL ORDER BY \"order\", height DESC "
        "LIMIT 25 OFFSET 10;");
    EXPECT_EQ(names(rows.value()), reference);
    // Every value comes back with its type.
    const Coordinator::Row &first = rows.value().front();
    EXPECT_EQ(first.entity->name(), "StaticLocation");
    EXPECT_EQ(first.values[2], AttributeValue(std::string("peak")));
    EXPECT_TRUE(std::holds_alternative<double>(first.values[5]));

    // The parent's fetch holds the objects below it; every tenth place has no kind.
    request = {};
    request.entityName = "Location";
    request.predicate = Predicate::parse("kind = nil").value();
    auto withoutKind = coordinator->fetch(request);
    ASSERT_TRUE(withoutKind);
    EXPECT_EQ(withoutKind.value().size(), 100u);
}

TEST_F(PersistentStoreCoordinatorTest, ANewerModelAddsItsColumnsAndOldRowsHaveNoValueThere) {
    const auto model = [](const std::string &attributes) {
        return ManagedObjectModel::parse(
                   "<plist version=\"1.0\"><dict><key>entities</key><array><dict><key>name</key>"
                   "<string>Note</string><key>attributes</key><array>" +
                   attributes + "</array></dict></array></dict></plist>")
            .value();
    };
    const std::string text =
        "<dict><key>name</key><string>text</string><key>type</key><integer>700</integer></dict>";
    const std::string priority =
        "<dict><key>name</key><string>priority</string><key>type</key><integer>300</integer>"
        "</dict>";
    {
        auto coordinator = Coordinator::open(model(text), storeFile()).value();
        Coordinator::Changes changes;
        changes.inserted.push_back({0, coordinator->model()->entity("Note"), {std::string("old")}});
        ASSERT_TRUE(coordinator->save(changes));
    }
    auto coordinator = Coordinator::open(model(text + priority), storeFile());
    ASSERT_TRUE(coordinator) << coordinator.error();
    const EntityDescription *note = coordinator.value()->model()->entity("Note");
    Coordinator::Changes changes;
    changes.inserted.push_back({0, note, {std::string("new"), std::int64_t(3)}});
    ASSERT_TRUE(coordinator.value()->save(changes));
    FetchRequest request;
    request.entityName = "Note";
    request.sortDescriptors = {{"text", false}};
    auto rows = coordinator.value()->fetch(request);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows.value().size(), 2u);
    EXPECT_EQ(rows.value()[0].values, (std::vector<AttributeValue>{std::string("old"), {}}));
    EXPECT_EQ(rows.value()[1].values,
              (std::vector<AttributeValue>{std::string("new"), std::int64_t(3)}));
}

// A table that something else made under the entity's name: the columns of the model are added,
// but the store's own cannot be, and a store without them would fetch nothing, so it fails to
// open and says which column is missing.
TEST_F(PersistentStoreCoordinatorTest, ATableWithoutTheStoresOwnColumnsFailsToOpen) {
    const struct {
        const char *table;
        const char *missing; // nullptr: it opens
    } cases[] = {
        {"CREATE TABLE Location (name TEXT);", "_id"},
        {"CREATE TABLE Location (_id INTEGER PRIMARY KEY, name TEXT);", "_entity"},
        {"CREATE TABLE Location (_id INTEGER PRIMARY KEY, _entity TEXT NOT NULL);", nullptr},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(storeFile());
        sqliteTool(c.table);
        const auto coordinator = Coordinator::open(model(), storeFile());
        if (c.missing == nullptr) {
            EXPECT_TRUE(coordinator) << c.table << ": " << coordinator.error();
            continue;
        }
        ASSERT_FALSE(coordinator) << c.table;
        EXPECT_EQ(coordinator.error(), "cannot prepare the store " + storeFile().string() +
                                           ": the table \"Location\" lacks the column \"" +
                                           c.missing + "\" that every stored object has");
    }
}

TEST_F(PersistentStoreCoordinatorTest, KeysWithSqlInThemAreRefusedAndTheTableStaysIntact) {
    saveStaticLocations(3);
    auto coordinator = openStore();
    const std::string drop = "name\"; DROP TABLE \"Location";
    FetchRequest sorted;
    sorted.entityName = "Location";
    sorted.sortDescriptors = {{drop, true}};
    FetchRequest filtered;
    filtered.entityName = "Location";
    filtered.predicate = Predicate::parse("%K = 1", {drop}).value();
    FetchRequest named;
    named.entityName = "Location\"; DROP TABLE \"Location";
    for (const FetchRequest &request : {sorted, filtered, named}) {
        auto rows = coordinator->fetch(request);
        ASSERT_FALSE(rows);
        EXPECT_NE(rows.error().find("DROP TABLE"), std::string::npos) << rows.error();
    }
    // A value with SQL in it is only a value.
    FetchRequest valued;
    valued.entityName = "Location";
    valued.predicate =
        Predicate::parse("name = %@", {std::string("x'; DROP TABLE Location; --")}).value();
    auto none = coordinator->fetch(valued);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none.value().empty());
    EXPECT_EQ(sqliteTool("SELECT count(*) FROM Location;"), std::vector<std::string>{"3"});
}

} // namespace
