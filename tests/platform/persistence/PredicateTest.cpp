// Conditions: what a format reads as, what is refused, and the SQL they become for an entity,
// with every value bound and every key checked.
#include "platform/persistence/Predicate.h"

#include "platform/persistence/ManagedObjectModel.h"
#include "tests/support/LocationStoreFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::persistence;

namespace {

using Values = std::vector<AttributeValue>;

// Each format, with its arguments filled in for %K and %@ in the order they appear, must parse and
// describe itself in the normalised form given. The spellings fold together: == and = both read as
// =, <> as !=, =< as <=, => as >=, || and or as OR, ! as NOT and YES as TRUE. Every comparison and
// operand is wrapped in parentheses.
TEST(PredicateTest, FormatsReadAsTheirConditions) {
    const struct {
        const char *format;
        Values arguments;
        const char *reads;
    } cases[] = {
        {"%K = %@", {std::string("name"), std::string("Home")}, "name = \"Home\""},
        {"%K != nil", {std::string("kind")}, "kind != nil"},
        {"latitude >= 47.5 and longitude < %@",
         {std::int64_t(9)},
         "(latitude >= 47.5) AND (longitude < 9)"},
        // AND binds before OR; NOT and parentheses as written.
        {"a == 1 || b <> 2 AND NOT (c =< -3.25)",
         {},
         "(a = 1) OR ((b != 2) AND (NOT (c <= -3.25)))"},
        {"!(a => 'it\\'s') or b = YES", {}, "(NOT (a >= \"it's\")) OR (b = TRUE)"},
        {"name = \"say \\\"hi\\\"\"", {}, "name = \"say \\\"hi\\\"\""},
        {"height = %@", {AttributeValue()}, "height = nil"},
    };
    for (const auto &c : cases) {
        // A text argument for %K becomes a bare key and one for %@ a quoted text value. An empty
        // AttributeValue becomes nil, as the last case shows.
        auto predicate = Predicate::parse(c.format, c.arguments);
        ASSERT_TRUE(predicate) << c.format << ": " << predicate.error();
        EXPECT_EQ(predicate.value()->description(), c.reads) << c.format;
        // The description reads back as the same condition.
        auto again = Predicate::parse(predicate.value()->description());
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again.value()->description(), c.reads);
    }
}

// Each format must fail to parse, and its error must contain the given fragment. Only a substring
// is checked, so the wording around it may change. The case "name = 1; DROP TABLE Location" fails
// because text is left once a complete condition has been read, the same way "garbage" does.
TEST(PredicateTest, AnythingOutsideTheLanguageIsRefused) {
    const struct {
        const char *format;
        Values arguments;
        const char *reason;
    } cases[] = {
        {"name = %@", {}, "%@ has no argument"},
        {"name = %@", {std::string("a"), std::string("b")}, "takes 1 arguments, 2 were given"},
        {"%K = 1", {std::int64_t(3)}, "%K needs a text argument"},
        {"name LIKE 'a*'", {}, "a comparison operator was expected"},
        {"name = 'open", {}, "not closed"},
        {"(name = 1", {}, "missing \")\""},
        {"name = 1 garbage", {}, "unexpected text at character 10"},
        {"name = other", {}, "a value was expected"},
        {"name = 1; DROP TABLE Location", {}, "unexpected text"},
        {"", {}, "a key was expected"},
    };
    for (const auto &c : cases) {
        auto predicate = Predicate::parse(c.format, c.arguments);
        ASSERT_FALSE(predicate) << c.format;
        EXPECT_NE(predicate.error().find(c.reason), std::string::npos)
            << c.format << ": " << predicate.error();
    }
}

// Before each test the fixture loads the model named "Locations" from the test source folder.
// entity() dereferences the lookup unchecked, so it is only given names the model has.
class PredicateSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed =
            ManagedObjectModel::load(VORLUND_SOURCE_DIR "/tests/platform/persistence", "Locations");
        ASSERT_TRUE(parsed) << parsed.error();
        model = parsed.value();
    }
    const EntityDescription &entity(const char *name) { return *model->entity(name); }

    std::shared_ptr<const ManagedObjectModel> model;
};

// Every value reaches the SQL as a ? placeholder and is collected into bindings, left to right:
// the %@ argument, then 400 as an integer since it has no decimal point, then 'x'. Keys are
// double-quoted. The injected text therefore only ever appears among the bindings. Comparisons
// with nil become IS NOT NULL, and != against a value becomes IS NOT ?.
TEST_F(PredicateSqlTest, ValuesAreBoundAndKeysQuoted) {
    auto predicate =
        Predicate::parse("%K = %@ AND (height > 400 OR NOT kind != nil) AND name != 'x'",
                         {std::string("name"), std::string("'); DROP TABLE Location; --")});
    ASSERT_TRUE(predicate);
    Values bindings;
    auto sql = predicate.value()->sql(entity("StaticLocation"), bindings);
    ASSERT_TRUE(sql) << sql.error();
    EXPECT_EQ(sql.value(), "(\"name\" = ?) AND ((\"height\" > ?) OR (NOT (\"kind\" IS NOT NULL))) "
                           "AND ((\"name\" IS NOT ?))");
    EXPECT_EQ(bindings, (Values{std::string("'); DROP TABLE Location; --"), std::int64_t(400),
                                std::string("x")}));
}

// These conditions all parse, so keys and nil orderings are only refused when SQL is made for an
// entity. A %K argument carrying quote characters is refused as an unknown key rather than quoted.
// _id is refused like any other name that is not an attribute.
TEST_F(PredicateSqlTest, KeysOutsideTheEntityAndOrdersWithNilAreRefused) {
    const struct {
        const char *entity;
        const char *format;
        Values arguments;
        const char *reason;
    } cases[] = {
        // The parent has no latitude; only the entity below it has.
        {"Location", "latitude > 1", {}, "\"latitude\" is no attribute of Location"},
        {"StaticLocation", "%K = 1", {std::string("name\" = 1 OR \"1")}, "is no attribute"},
        {"StaticLocation", "_id = 1", {}, "is no attribute"},
        {"StaticLocation", "height < nil", {}, "cannot be ordered against nil"},
    };
    for (const auto &c : cases) {
        auto predicate = Predicate::parse(c.format, c.arguments);
        ASSERT_TRUE(predicate) << c.format << ": " << predicate.error();
        Values bindings;
        auto sql = predicate.value()->sql(entity(c.entity), bindings);
        ASSERT_FALSE(sql) << c.format;
        EXPECT_NE(sql.error().find(c.reason), std::string::npos) << sql.error();
    }
}

// both() builds a conjunction whose first operand is the very object passed first, not a copy of
// it. The disjunction keeps its own parentheses inside the description.
TEST(PredicateBothTest, JoinsTwoConditionsFirstOneFirst) {
    auto first = Predicate::parse("a = 1").value();
    auto second = Predicate::parse("b = 2 OR c = 3").value();
    const auto both = Predicate::both(first, second);
    EXPECT_EQ(both->kind(), Predicate::Kind::conjunction);
    ASSERT_EQ(both->operands().size(), 2u);
    EXPECT_EQ(both->operands()[0], first);
    EXPECT_EQ(both->description(), "(a = 1) AND ((b = 2) OR (c = 3))");
}

class PredicateEvaluationTest : public testsupport::LocationStoreFixture {};

// Unsaved objects are judged in memory, saved ones by the store: both must agree, nil and the
// logic of unknowns included.
TEST_F(PredicateEvaluationTest, ObjectsInMemoryAreJudgedAsTheStoreJudgesItsRows) {
    // The five places cover each mix of kind and height being nil or set. Once saved, the unsorted
    // fetch of all of them supplies the objects judged in memory.
    Context context(Context::ConcurrencyType::mainQueue, openStore());
    const struct {
        const char *name;
        AttributeValue kind, height;
    } places[] = {
        {"a", {}, {}},
        {"b", std::string("lake"), 5.0},
        {"c", std::string("peak"), 10.5},
        {"d", std::string("lake"), {}},
        {"e", {}, 20.0},
    };
    for (const auto &place : places) {
        auto object = context.insertNewObject("StaticLocation").value();
        object->setValue("name", std::string(place.name));
        object->setValue("kind", place.kind);
        object->setValue("height", place.height);
    }
    ASSERT_TRUE(context.save());
    FetchRequest all;
    all.entityName = "StaticLocation";
    const auto objects = context.execute(all);
    ASSERT_TRUE(objects);
    // Comparing the concatenated names relies on the unsorted fetch returning the places in name
    // order, as the fetch sorted by name does. For "height < 10", b (5) qualifies while c (10.5)
    // and e (20) do not; a and d have no height and test the nil rule on both sides.
    for (const char *format :
         {"height < 10", "height != 5", "kind = nil", "kind != 'lake'", "NOT (height >= 10.5)",
          "kind > 'l' AND height != nil", "height = 5 OR kind = 'peak'",
          "NOT (kind = 'lake' AND height > 1)", "NOT (kind = 'x' OR height < 100)", "height <= 5.0",
          "name >= 'c'", "height = 20"}) {
        SCOPED_TRACE(format);
        FetchRequest request = all;
        request.predicate = Predicate::parse(format).value();
        request.sortDescriptors = {{"name", true}};
        const auto stored = context.execute(request);
        ASSERT_TRUE(stored) << stored.error();
        std::string byStore, inMemory;
        for (const auto &object : stored.value()) {
            byStore += std::get<std::string>(object->value("name"));
        }
        for (const auto &object : objects.value()) {
            // evaluate asks the callback for each key it meets and gets back a reference to the
            // saved object's own value.
            if (request.predicate->evaluate([&](const std::string &key) -> const AttributeValue & {
                    return object->value(key);
                })) {
                inMemory += std::get<std::string>(object->value("name"));
            }
        }
        EXPECT_EQ(inMemory, byStore);
    }
}

} // namespace
