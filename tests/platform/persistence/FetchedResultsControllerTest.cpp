// Fetched results: objects in sections by their kind, and each change set of the context told
// as sections and objects inserted, deleted, moved and updated, with places a table can follow.
#include "platform/persistence/FetchedResultsController.h"

#include "tests/support/LocationStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::persistence;

namespace {

// Formats an optional place as "section.row", or "-" when absent, so {1, 0} gives "1.0" and
// "delete c 1.0>-" means row 0 of section 1 to nowhere.
std::string place(const std::optional<IndexPath> &path) {
    return path ? std::to_string(path->section) + "." + std::to_string(path->row) : "-";
}

// Writes down what it is told, one line each.
class RecordingDelegate : public FetchedResultsControllerDelegate {
public:
    // One entry for each delegate call, in the order of the calls; each step clears it before its
    // change.
    std::vector<std::string> lines;

    void controllerWillChangeContent(FetchedResultsController &) override {
        lines.push_back("will");
    }
    void controllerDidChangeSection(FetchedResultsController &,
                                    const FetchedResultsSection &section, int index,
                                    FetchedResultsChange type) override {
        lines.push_back(std::string(type == FetchedResultsChange::insert ? "insert" : "delete") +
                        " section " + std::to_string(index) + " " + section.name);
    }
    void controllerDidChangeObject(FetchedResultsController &,
                                   const std::shared_ptr<ManagedObject> &object,
                                   std::optional<IndexPath> from, FetchedResultsChange type,
                                   std::optional<IndexPath> to) override {
        // Indexed by the integer value of the change type, so this table assumes the enumerators
        // run insert, delete, move, update from 0.
        static const char *const names[] = {"insert", "delete", "move", "update"};
        lines.push_back(std::string(names[static_cast<int>(type)]) + " " +
                        std::get<std::string>(object->value("name")) + " " + place(from) + ">" +
                        place(to));
    }
    void controllerDidChangeContent(FetchedResultsController &) override { lines.push_back("did"); }
};

class FetchedResultsControllerTest : public testsupport::LocationStoreFixture {
protected:
    void SetUp() override {
        // Three saved objects: sorted by kind and then name, they give "lake: a b; peak: c; ".
        for (const auto &[name, kind] : {std::pair{"a", "lake"}, {"b", "lake"}, {"c", "peak"}}) {
            insert(name, kind);
        }
        ASSERT_TRUE(context->save());
        FetchRequest request;
        request.entityName = "Location";
        // The first sort key is kind, the same key the controller sections by, and name then fixes
        // the row order inside a section.
        request.sortDescriptors = {{"kind", true}, {"name", true}};
        controller = std::make_unique<FetchedResultsController>(context, request, "kind");
        // The delegate is set before performFetch, yet the fetch itself records nothing: the lines
        // are still empty when the unsaved-changes test starts.
        controller->setDelegate(&delegate);
        ASSERT_TRUE(controller->performFetch());
    }
    std::shared_ptr<ManagedObject> insert(const std::string &name, const std::string &kind) {
        auto object = context->insertNewObject("Location").value();
        object->setValue("name", name);
        object->setValue("kind", kind);
        return object;
    }
    // Searches only the controller's current sections, so only objects it has already fetched are
    // found; a missing name fails the test and returns nullptr.
    std::shared_ptr<ManagedObject> named(const std::string &name) {
        for (const auto &section : controller->sections()) {
            for (const auto &object : section.objects) {
                if (object->value("name") == AttributeValue(name)) {
                    return object;
                }
            }
        }
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }
    // Gives one "kind: names; " group per section, e.g. "lake: a b; peak: c; ", ending in a
    // trailing "; ".
    std::string contents() const {
        std::string text;
        for (const auto &section : controller->sections()) {
            text += section.name + ":";
            for (const auto &object : section.objects) {
                text += " " + std::get<std::string>(object->value("name"));
            }
            text += "; ";
        }
        return text;
    }

    std::shared_ptr<Context> context =
        std::make_shared<Context>(Context::ConcurrencyType::mainQueue, openStore());
    RecordingDelegate delegate;
    std::unique_ptr<FetchedResultsController> controller;
};

TEST_F(FetchedResultsControllerTest, EachChangeSetIsToldWithThePlacesATableFollows) {
    EXPECT_EQ(contents(), "lake: a b; peak: c; ");
    // One title per section, "L" for lake and "P" for peak, and the title "P" at index 1 maps to
    // section 1.
    EXPECT_EQ(controller->sectionIndexTitles(), (std::vector<std::string>{"L", "P"}));
    EXPECT_EQ(controller->sectionForSectionIndexTitle("P", 1), 1);
    const struct {
        const char *what;
        std::function<void()> change;
        const char *contents;
        std::vector<std::string> told;
    } steps[] = {
        {"an insertion",
         [&] { insert("d", "peak"); },
         "lake: a b; peak: c d; ",
         {"will", "insert d ->1.1", "did"}},
        {"a move to another section and a deletion before its new place",
         [&] {
             // b moves from lake row 1 to peak; c goes in the same save, so peak then sorts b
             // before d and b lands at 1.0, the place c held.
             named("b")->setValue("kind", std::string("peak"));
             context->deleteObject(named("c"));
         },
         "lake: a; peak: b d; ",
         {"will", "delete c 1.0>-", "move b 0.1>1.0", "did"}},
        // A change that keeps the order among the objects that stay is an update, wherever
        // insertions put it.
        {"an update beside an insertion",
         [&] {
             // order is not a sort key, so d keeps its rank among the objects that stay, but the
             // insertion of ba before it moves it from 1.1 to 1.2.
             named("d")->setValue("order", std::string("1"));
             // "ba" sorts between "b" and "d" by name, so it lands at 1.1.
             insert("ba", "peak");
         },
         "lake: a; peak: b ba d; ",
         {"will", "insert ba ->1.1", "update d 1.1>1.2", "did"}},
        {"deleting the only object of a section",
         [&] { context->deleteObject(named("a")); },
         "peak: b ba d; ",
         {"will", "delete section 0 lake", "delete a 0.0>-", "did"}},
        {"a new section",
         [&] { insert("e", "cave"); },
         "cave: e; peak: b ba d; ",
         {"will", "insert section 0 cave", "insert e ->0.0", "did"}},
        {"nothing that shows", [] {}, "cave: e; peak: b ba d; ", {}},
    };
    // Each step starts with empty lines, so a step is judged only on what its own save told; the
    // last step shows a save with nothing visible tells nothing, not even will and did.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        delegate.lines.clear();
        step.change();
        ASSERT_TRUE(context->save());
        EXPECT_EQ(contents(), step.contents);
        EXPECT_EQ(delegate.lines, step.told);
    }
}

TEST_F(FetchedResultsControllerTest, UnsavedChangesAreToldWhenTheContextAnnouncesThem) {
    // The insert alone tells nothing; processPendingChanges then reports it at 0.1, since "aa"
    // sorts between "a" and "b" in lake.
    insert("aa", "lake");
    EXPECT_TRUE(delegate.lines.empty());
    context->processPendingChanges();
    EXPECT_EQ(delegate.lines, (std::vector<std::string>{"will", "insert aa ->0.1", "did"}));
    EXPECT_EQ(contents(), "lake: a aa b; peak: c; ");
}

TEST_F(FetchedResultsControllerTest, ASectionKeyOutsideTheEntityIsRefused) {
    FetchRequest request;
    request.entityName = "Location";
    // The controller is built without complaint; the refusal comes from performFetch, and its
    // error names the key.
    FetchedResultsController wrong(context, request, "altitude");
    const auto fetched = wrong.performFetch();
    ASSERT_FALSE(fetched);
    EXPECT_NE(fetched.error().find("altitude"), std::string::npos) << fetched.error();
}

} // namespace
