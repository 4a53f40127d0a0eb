// Tables of fetched results: the selection through deletions, moves and insertions, updates
// left alone while ignored, changed cells filled later on the main queue, and deleting a row,
// also when the store refuses the deletion.
#include "app/shell/SLFetchedResultsTableViewController.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/LocationStoreFixture.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::persistence;
using platform::ui::IndexPath;
using platform::ui::TableViewCell;

namespace {

// Places by kind (the sections) and name.
class PlacesTable : public SLFetchedResultsTableViewController {
public:
    // A concrete table for the tests: the controller it builds fetches Location objects in
    // sections by kind, and every configureCell call is recorded.
    explicit PlacesTable(std::shared_ptr<ManagedObjectContext> context)
        : _context(std::move(context)) {}

    // One record per cell filled: the cell, the object's name and the row it was filled for.
    struct Configured {
        TableViewCell *cell;
        std::string name;
        IndexPath indexPath;
    };
    std::vector<Configured> configured;

    void configureCell(TableViewCell *cell, const std::shared_ptr<ManagedObject> &object,
                       IndexPath indexPath) override {
        // The base class fills the cell first; the record is added afterwards.
        SLFetchedResultsTableViewController::configureCell(cell, object, indexPath);
        configured.push_back({cell, std::get<std::string>(object->value("name")), indexPath});
    }

protected:
    // Sorting by kind before name keeps each kind's objects together, in the same order as the
    // sections named by the "kind" key.
    std::shared_ptr<FetchedResultsController> buildFetchedResultsController() override {
        FetchRequest request;
        request.entityName = "Location";
        request.sortDescriptors = {{"kind", true}, {"name", true}};
        auto controller = std::make_shared<FetchedResultsController>(_context, request, "kind");
        // EXPECT rather than ASSERT, since ASSERT cannot return from a function with a result; a
        // failed fetch is reported and the controller is still returned.
        EXPECT_TRUE(controller->performFetch());
        return controller;
    }

private:
    std::shared_ptr<ManagedObjectContext> _context;
};

class SLFetchedResultsTableViewControllerTest : public testsupport::LocationStoreFixture {
protected:
    // Sections lake (l0 to l4), peak (p0) and sea (s0, s1).
    void SetUp() override {
        for (const char *name : {"l0", "l1", "l2", "l3", "l4"}) {
            insert(name, "lake");
        }
        insert("p0", "peak");
        insert("s0", "sea");
        insert("s1", "sea");
        ASSERT_TRUE(context->save());
        table->view()->setFrame({{0, 0}, {320, 600}});
        table->tableView().reloadData();
        table->tableView().layoutIfNeeded();
    }
    std::shared_ptr<ManagedObject> insert(const std::string &name, const std::string &kind) {
        auto object = context->insertNewObject("Location").value();
        object->setValue("name", name);
        object->setValue("kind", kind);
        return object;
    }
    // This is a linear search of the controller's sections by name; an absent name records a
    // failure and yields an empty IndexPath.
    IndexPath pathOf(const std::string &name) {
        const auto &controller = *table->fetchedResultsController();
        for (std::size_t s = 0; s < controller.sections().size(); ++s) {
            const auto &objects = controller.sections()[s].objects;
            for (std::size_t r = 0; r < objects.size(); ++r) {
                if (objects[r]->value("name") == AttributeValue(name)) {
                    return {static_cast<int>(s), static_cast<int>(r)};
                }
            }
        }
        ADD_FAILURE() << "no " << name;
        return {};
    }
    // Reads the selection back through the controller, so it names the object shown, or "none"
    // when nothing is selected.
    std::string selectedName() {
        const auto selected = table->tableView().indexPathForSelectedRow();
        if (!selected) {
            return "none";
        }
        const auto object = table->fetchedResultsController()->objectAtIndexPath(*selected);
        return std::get<std::string>(object->value("name"));
    }
    // The table shows the sections and rows of the controller.
    void expectTableFollowsController() {
        auto &tableView = table->tableView();
        const auto &sections = table->fetchedResultsController()->sections();
        ASSERT_EQ(tableView.numberOfSections(), static_cast<int>(sections.size()));
        for (std::size_t s = 0; s < sections.size(); ++s) {
            EXPECT_EQ(tableView.numberOfRowsInSection(static_cast<int>(s)),
                      sections[s].numberOfObjects());
        }
    }

    // The context is declared before the table, so it exists when the table is constructed with
    // it.
    std::shared_ptr<Context> context =
        std::make_shared<Context>(Context::ConcurrencyType::mainQueue, openStore());
    std::shared_ptr<PlacesTable> table = std::make_shared<PlacesTable>(context);
};

TEST_F(SLFetchedResultsTableViewControllerTest, TheSelectionStaysOnItsObjectOrNextToIt) {
    // Each change is built now but run later, after the case's row is selected; the names are
    // copied into the closure.
    const auto rename = [&](const char *from, const char *to) {
        return [=, this] {
            auto object = table->fetchedResultsController()->objectAtIndexPath(pathOf(from));
            object->setValue("name", std::string(to));
        };
    };
    const auto remove = [&](const char *name) {
        return [=, this] {
            context->deleteObject(
                table->fetchedResultsController()->objectAtIndexPath(pathOf(name)));
        };
    };
    const struct {
        const char *what;
        const char *selected;
        std::function<void()> change;
        const char *expected;
    } cases[] = {
        {"deleting the selected row 3 selects row 2", "l3", remove("l3"), "l2"},
        {"deleting the selected row 0 selects the row that followed", "l0", remove("l0"), "l1"},
        {"the same in the last section", "s0", remove("s0"), "s1"},
        // Its section goes with it; the place would name the first row of the next section.
        {"deleting the selected only row of a section selects none", "p0", remove("p0"), "none"},
        {"a moved row stays selected", "l1", rename("l1", "l9"), "l9"},
        {"an insertion before the selected row", "l2", [&] { insert("l15", "lake"); }, "l2"},
        {"deleting another row before it", "l2", remove("l0"), "l2"},
        {"deleting another row after it", "l2", remove("s1"), "l2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table over the same objects.
        context->rollback();
        table = std::make_shared<PlacesTable>(context);
        table->view()->setFrame({{0, 0}, {320, 600}});
        table->tableView().reloadData();
        table->tableView().selectRowAtIndexPath(pathOf(c.selected), false,
                                                platform::ui::TableViewScrollPosition::none);
        testsupport::LogRecorder log;
        c.change();
        // Pending changes are processed now, so the table has been updated before the selection is
        // read.
        context->processPendingChanges();
        EXPECT_EQ(selectedName(), c.expected);
        expectTableFollowsController();
        // Along these paths the table writes no "table update" log lines.
        EXPECT_TRUE(log.linesStartingWith("table update").empty());
    }
}

// While updates are ignored, a saved insertion changes neither the table nor the log; after
// re-enabling and reloading, the next insertion logs one begin and end pair and the lake section
// shows l5 and l6, making 7 rows.
TEST_F(SLFetchedResultsTableViewControllerTest, IgnoredUpdatesLeaveTheTableAloneAndLogNothing) {
    {
        testsupport::LogRecorder log;
        table->setIgnoreUpdates(true);
        insert("l5", "lake");
        ASSERT_TRUE(context->save());
        EXPECT_EQ(table->tableView().numberOfRowsInSection(0), 5);
        EXPECT_TRUE(log.lines().empty());
    }
    // Whoever ignores updates brings the table up to date afterwards.
    table->setIgnoreUpdates(false);
    table->tableView().reloadData();
    testsupport::LogRecorder log;
    insert("l6", "lake");
    ASSERT_TRUE(context->save());
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"begin updates", "end updates", "end updates done"}));
    EXPECT_EQ(table->tableView().numberOfRowsInSection(0), 7);
}

TEST_F(SLFetchedResultsTableViewControllerTest, AChangedObjectsCellIsFilledLaterOnTheMainQueue) {
    platform::RunLoop loop;
    const IndexPath p0 = pathOf("p0");
    // Changing a field that does not affect the sort order leaves p0 on its row, so only its cell
    // needs filling.
    table->fetchedResultsController()->objectAtIndexPath(p0)->setValue("order", std::string("1"));
    ASSERT_TRUE(context->save());
    table->configured.clear();
    // The refill is queued on the main queue, so nothing is recorded until the loop runs once;
    // after that exactly one record appears, for p0's cell at its own path.
    loop.runOnce();
    ASSERT_EQ(table->configured.size(), 1u);
    EXPECT_EQ(table->configured[0].name, "p0");
    EXPECT_EQ(table->configured[0].indexPath, p0);
    EXPECT_EQ(table->configured[0].cell, table->tableView().cellForRowAtIndexPath(p0).get());
    EXPECT_NE(table->configured[0].cell, nullptr);
}

TEST_F(SLFetchedResultsTableViewControllerTest, ADeletedRowGoesAndARefusedDeletionKeepsIt) {
    auto &tableView = table->tableView();
    // Deleting l1 through the editing path saves at once, as the store query on the store's own
    // table shows.
    table->commitEditingStyle(tableView, platform::ui::TableViewCellEditingStyle::remove,
                              pathOf("l1"));
    EXPECT_EQ(tableView.numberOfRowsInSection(0), 4);
    EXPECT_EQ(sqliteTool("SELECT count(*) FROM Location WHERE name = 'l1';"),
              std::vector<std::string>{"0"});

    // The store refuses, as a full disk would: the program goes on with the object and its row.
    sqliteTool("CREATE TRIGGER refuse BEFORE DELETE ON Location "
               "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END;");
    testsupport::LogRecorder log;
    table->commitEditingStyle(tableView, platform::ui::TableViewCellEditingStyle::remove,
                              pathOf("p0"));
    // The failure is logged once as "Unresolved error" with the store's message and ends with ",
    // {}"; the context is left without changes, so p0 keeps its row at {1, 0} and all three
    // sections remain.
    const auto logged = log.linesStartingWith("Unresolved error ");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("refused by the store"), std::string::npos) << logged[0];
    EXPECT_TRUE(logged[0].ends_with(", {}")) << logged[0];
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(pathOf("p0"), (IndexPath{1, 0}));
    expectTableFollowsController();
    EXPECT_EQ(tableView.numberOfSections(), 3);
    EXPECT_EQ(sqliteTool("SELECT count(*) FROM Location WHERE name = 'p0';"),
              std::vector<std::string>{"1"});
}

} // namespace
