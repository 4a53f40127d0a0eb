// Chained fetch requests: filters joined with AND, sort keys appended, limit, offset and range,
// and the one-call fetch.
#include "app/shell/SLFetchRequest.h"

#include "tests/support/LocationStoreFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform::persistence;

namespace {

// The first filter becomes the predicate itself and each later one wraps the existing predicate as
// the left side of a new AND, so chains nest to the left.
TEST(SLFetchRequestTest, TwoFiltersOnARequestWithoutOneGiveOneConjunction) {
    SLFetchRequest fetch("StaticLocation");
    fetch.filterNotNilForKey("kind").filterByKeyDoubleValue("height", 408.25);
    const auto &predicate = fetch.request().predicate;
    ASSERT_TRUE(predicate);
    EXPECT_EQ(predicate->kind(), Predicate::Kind::conjunction);
    EXPECT_EQ(predicate->description(), "(kind != nil) AND (height = 408.25)");
    // A third joins the two, the earlier ones first.
    fetch.filterByKeyBoolValue("visited", true);
    EXPECT_EQ(fetch.request().predicate->description(),
              "((kind != nil) AND (height = 408.25)) AND (visited = TRUE)");
}

TEST(SLFetchRequestTest, EachTypedFilterComparesItsKeyWithTheBoxedValue) {
    // This needs a filter to have been set, since it reads through the predicate pointer without a
    // check.
    const auto reads = [](SLFetchRequest &fetch) {
        return fetch.request().predicate->description();
    };
    SLFetchRequest text("Location"), none("Location"), integer("Location"), real("Location");
    EXPECT_EQ(reads(text.filterByKeyValue("name", std::string("Home"))), "name = \"Home\"");
    // An empty AttributeValue compares as nil.
    EXPECT_EQ(reads(none.filterByKeyValue("name", AttributeValue())), "name = nil");
    EXPECT_EQ(reads(integer.filterByKeyIntegerValue("a", -3)), "a = -3");
    // The float as it is, widened: no rounding to a short decimal on the way.
    EXPECT_EQ(reads(real.filterByKeyFloatValue("b", 0.1f)), "b = 0.10000000149011612");
    // An unsupported format is refused with invalid_argument rather than kept as a filter.
    EXPECT_THROW(SLFetchRequest("Location").filterByPredicateWithFormat("name LIKE 'x'"),
                 std::invalid_argument);
}

// Sort descriptors keep their call order; in range({20, 40}) the first value becomes the limit and
// the second the offset.
TEST(SLFetchRequestTest, SortKeysAppendAndRangeSetsLimitThenOffset) {
    SLFetchRequest fetch("Location");
    fetch.sortByKey("order", true).sortByKey("name", false).range({20, 40});
    ASSERT_EQ(fetch.request().sortDescriptors.size(), 2u);
    EXPECT_EQ(fetch.request().sortDescriptors[1].key, "name");
    EXPECT_FALSE(fetch.request().sortDescriptors[1].ascending);
    EXPECT_EQ(fetch.request().fetchLimit, 20);
    EXPECT_EQ(fetch.request().fetchOffset, 40);
}

class SLFetchRequestStoreTest : public testsupport::LocationStoreFixture {};

// The arguments are entity, sort key, ascending and limit: name descending with limit 2 gives c
// then b, and an unknown entity gives nullopt.
TEST_F(SLFetchRequestStoreTest, TheOneCallFetchSortsAndLimitsOnlyWhenAsked) {
    Context context(Context::ConcurrencyType::mainQueue, openStore());
    // The names are inserted out of order, so the result shows the sort.
    for (const char *name : {"b", "c", "a"}) {
        context.insertNewObject("Location").value()->setValue("name", std::string(name));
    }
    ASSERT_TRUE(context.save());
    // Calling value() makes an unexpected nullopt fail the test with an exception instead of
    // reading nothing.
    const auto names = [](const std::optional<SLFetchRequest::Objects> &objects) {
        std::string joined;
        for (const auto &object : objects.value()) {
            joined += std::get<std::string>(object->value("name"));
        }
        return joined;
    };
    EXPECT_EQ(
        names(SLFetchRequest::executeFetchRequestInContext(context, "Location", "name", false, 2)),
        "cb");
    // A negative limit leaves the request without one.
    EXPECT_EQ(
        names(SLFetchRequest::executeFetchRequestInContext(context, "Location", "name", true, -1)),
        "abc");
    EXPECT_EQ(
        SLFetchRequest::executeFetchRequestInContext(context, "Nowhere", std::nullopt, true, -1),
        std::nullopt);
}

} // namespace
