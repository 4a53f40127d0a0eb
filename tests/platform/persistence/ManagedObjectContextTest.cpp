// Contexts: the changes they announce, fetches that give each stored object once and keep
// unsaved changes, rollback, saves that are all or nothing, and private-queue contexts of
// several threads saving into one store.
#include "platform/persistence/ManagedObjectContext.h"

#include "tests/support/LocationStoreFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform::persistence;

namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

class ManagedObjectContextTest : public testsupport::LocationStoreFixture {
protected:
    // Sorted by name; when the fetch fails it records a failure and returns an empty list.
    Objects fetchAll(Context &in, const char *entity = "Location") {
        FetchRequest request;
        request.entityName = entity;
        request.sortDescriptors = {{"name", true}};
        auto objects = in.execute(request);
        EXPECT_TRUE(objects) << objects.error();
        return objects ? objects.value() : Objects{};
    }
    // Inserts StaticLocation objects; they share the Location table, which is what the sqlite3
    // queries read.
    std::shared_ptr<ManagedObject> insertPlace(Context &in, const std::string &name) {
        auto place = in.insertNewObject("StaticLocation").value();
        place->setValue("name", name);
        return place;
    }

    // One coordinator shared by the fixture's context and by every private-queue context the
    // thread tests make.
    std::shared_ptr<Coordinator> coordinator = openStore();
    Context context{Context::ConcurrencyType::mainQueue, coordinator};
};

TEST_F(ManagedObjectContextTest, EachBatchOfChangesIsAnnouncedOnce) {
    std::vector<Context::ObjectChanges> announced;
    // Each call gets one batch of changes, split into inserted, updated and deleted objects.
    context.addChangeObserver([&](const Context::ObjectChanges &c) { announced.push_back(c); });
    auto kept = insertPlace(context, "kept");
    auto changed = insertPlace(context, "changed");
    auto gone = insertPlace(context, "gone");
    // All three inserts arrive in one batch, in the order they were made.
    context.processPendingChanges();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].inserted, (Objects{kept, changed, gone}));
    ASSERT_TRUE(context.save());
    // Inserts already announced are not announced again when they are saved.
    EXPECT_EQ(announced.size(), 1u); // nothing new to announce

    changed->setValue("kind", std::string("peak"));
    changed->setValue("height", 12.5);
    context.deleteObject(gone);
    // The save announces these changes itself, without processPendingChanges; changed appears once
    // among the updates, though it was set twice.
    ASSERT_TRUE(context.save());
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].inserted, Objects{});
    EXPECT_EQ(announced[1].updated, Objects{changed});
    EXPECT_EQ(announced[1].deleted, Objects{gone});
    EXPECT_EQ(gone->context(), nullptr);
    // The tool prints a row as "name|kind|height", with nothing for a missing value, so "kept||"
    // has neither kind nor height.
    EXPECT_EQ(sqliteTool("SELECT name, kind, height FROM Location ORDER BY name;"),
              (std::vector<std::string>{"changed|peak|12.5", "kept||"}));
}

TEST_F(ManagedObjectContextTest, AFetchGivesEachObjectOnceAndKeepsUnsavedChangesTillRollback) {
    insertPlace(context, "a");
    insertPlace(context, "b")->setValue("height", 100.0);
    ASSERT_TRUE(context.save());
    // Sorted by name, so first holds a at 0 and b at 1.
    const Objects first = fetchAll(context);
    first[1]->setValue("height", 200.0);
    context.deleteObject(first[0]);
    const Objects second = fetchAll(context);
    // The deleted object is left out; the changed one is the same object, still changed.
    ASSERT_EQ(second, Objects{first[1]});
    EXPECT_EQ(second[0]->value("height"), AttributeValue(200.0));

    auto added = insertPlace(context, "c");
    // Rollback undoes all three unsaved changes: b's height returns to 100, the insert of c is
    // dropped and detached, and a is back.
    context.rollback();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(first[1]->value("height"), AttributeValue(100.0));
    EXPECT_EQ(added->context(), nullptr);
    // The fetch gives the very objects of the first fetch, not copies.
    EXPECT_EQ(fetchAll(context), first);
}

TEST_F(ManagedObjectContextTest, AFetchCountsUnsavedChangesAsSaved) {
    for (const char *name : {"b", "d", "f"}) {
        insertPlace(context, name)->setValue("height", 10.0);
    }
    ASSERT_TRUE(context.save());
    const Objects saved = fetchAll(context);
    saved[0]->setValue("height", 500.0);          // b leaves the condition
    saved[2]->setValue("name", std::string("a")); // f, renamed, comes first
    insertPlace(context, "c")->setValue("height", 20.0);
    insertPlace(context, "e"); // no height: outside the condition
    FetchRequest request;
    request.entityName = "StaticLocation";
    // Judged on the unsaved values: b at 500 and e with no height drop out, f renamed a and the
    // new c come in, so names sort as "acd".
    request.predicate = Predicate::parse("height < 100").value();
    request.sortDescriptors = {{"name", true}};
    const auto names = [&](std::optional<int> limit, int offset) {
        request.fetchLimit = limit;
        request.fetchOffset = offset;
        std::string joined;
        const auto places = context.execute(request);
        EXPECT_TRUE(places) << places.error();
        if (!places) {
            return std::string("failed");
        }
        for (const auto &place : places.value()) {
            joined += std::get<std::string>(place->value("name"));
        }
        return joined;
    };
    EXPECT_EQ(names(std::nullopt, 0), "acd");
    // The limit and offset count the objects as they would be once saved.
    EXPECT_EQ(names(1, 1), "c");
    // Equal keys: saved rows in their order, unsaved objects after them as inserted.
    request.predicate.reset();
    // No object has a kind, so every sort key is equal: b, d and the renamed f come in their saved
    // order, then c and e.
    request.sortDescriptors = {{"kind", true}};
    EXPECT_EQ(names(std::nullopt, 0), "bdace");
}

TEST_F(ManagedObjectContextTest, AFailedSaveChangesNothingAndCanBeMendedAndSavedAgain) {
    // The store refuses one name, as a full disk or a constraint would refuse a write.
    sqliteTool("CREATE TRIGGER refuse BEFORE INSERT ON Location WHEN NEW.name = 'refused' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END;");
    insertPlace(context, "fine");
    auto refused = insertPlace(context, "refused");
    // The save is one write: "fine" came first, yet the table still has no rows.
    auto saved = context.save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("refused by the store"), std::string::npos) << saved.error();
    EXPECT_EQ(sqliteTool("SELECT count(*) FROM Location;"), std::vector<std::string>{"0"});
    // The changes stay pending, so the context can be mended and saved again.
    EXPECT_TRUE(context.hasChanges());

    // Deleting an object that was never saved only drops its insert; the next save writes "fine"
    // alone.
    context.deleteObject(refused);
    ASSERT_TRUE(context.save());
    EXPECT_EQ(sqliteTool("SELECT name FROM Location;"), std::vector<std::string>{"fine"});
}

TEST_F(ManagedObjectContextTest, ValuesMustFitTheirAttributes) {
    auto place = insertPlace(context, "typed");
    // A value of the wrong type and an unknown attribute throw invalid_argument, on read as well
    // as write; an unknown entity is an empty result, not a throw.
    EXPECT_THROW(place->setValue("height", std::string("high")), std::invalid_argument);
    EXPECT_THROW(place->setValue("altitude", 1.0), std::invalid_argument);
    EXPECT_THROW(place->value("altitude"), std::invalid_argument);
    EXPECT_FALSE(context.insertNewObject("Nowhere"));
    // An integer is a fine double.
    place->setValue("height", std::int64_t(3));
}

TEST_F(ManagedObjectContextTest, PrivateQueueContextsOfSeveralThreadsSaveIntoOneStore) {
    constexpr int threads = 4;
    constexpr int saves = 5;
    // 4 threads, 5 saves each, 20 places per save: 400 distinct names, one for each thread, save
    // and index.
    constexpr int perSave = 20;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back([&, thread] {
            // Each thread has its own private-queue context over the shared coordinator, so saves
            // from four contexts reach one store at once.
            Context own(Context::ConcurrencyType::privateQueue, coordinator);
            for (int save = 0; save < saves; ++save) {
                // The inserts and the save run on the context's own queue, and performAndWait
                // returns only once they are done.
                own.performAndWait([&] {
                    for (int i = 0; i < perSave; ++i) {
                        insertPlace(own, std::to_string(thread) + "-" + std::to_string(save) + "-" +
                                             std::to_string(i));
                    }
                    auto saved = own.save();
                    EXPECT_TRUE(saved) << saved.error();
                });
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    std::set<std::string> names;
    // After every join, the main context's fetch sees all that the workers saved; the set counts
    // names, so a lost insert shows as a smaller size.
    for (const auto &place : fetchAll(context)) {
        names.insert(std::get<std::string>(place->value("name")));
    }
    EXPECT_EQ(names.size(), std::size_t(threads * saves * perSave));
}

TEST_F(ManagedObjectContextTest, APrivateQueueRunsItsBlocksInOrderOnItsOwnThread) {
    std::vector<int> ran;
    std::set<std::thread::id> on;
    {
        // The outer performAndWait is queued after the five perform blocks, so by the time it
        // returns they have all run, before this context leaves the block.
        Context own(Context::ConcurrencyType::privateQueue, coordinator);
        for (int i = 0; i < 5; ++i) {
            // perform queues the block and returns; i is captured by value, so each block records
            // its own number.
            own.perform([&, i] {
                ran.push_back(i);
                on.insert(std::this_thread::get_id());
            });
        }
        // From a block of its own queue, a wait runs at once.
        own.performAndWait([&] { own.performAndWait([&] { ran.push_back(5); }); });
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // All five queued blocks ran on one thread, and not on the test's thread.
    ASSERT_EQ(on.size(), 1u);
    EXPECT_NE(*on.begin(), std::this_thread::get_id());
}

} // namespace
