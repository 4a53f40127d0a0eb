// Stored classes: entity names from class names, places made in a context and read back, the
// change notifications of an object's context, and dictionaries of objects with the two refusals.
#include "app/shell/SLManagedObject.h"

#include "app/shell/GPStaticLocation.h"
#include "platform/foundation/GenericException.h"
#include "platform/persistence/KeyedArchive.h"
#include "tests/support/LocationStoreFixture.h"

#include <gtest/gtest.h>

using namespace platform::persistence;

namespace {

// Both class names lose their "GP" prefix, and the one-letter name "X" gives an empty entity name
// rather than throwing.
TEST(SLManagedObjectNameTest, TheEntityIsTheClassWithoutItsPrefix) {
    EXPECT_EQ(SLManagedObject::entityName(GPStaticLocation::className), "StaticLocation");
    EXPECT_EQ(SLManagedObject::entityName(GPLocation::className), "Location");
    EXPECT_EQ(SLManagedObject::entityName("X"), "");
}

// Each test gets a fresh main-queue context on the store that the fixture's openStore() opens, so
// test bodies use it directly without performAndWait.
class SLManagedObjectTest : public testsupport::LocationStoreFixture {
protected:
    Context context{Context::ConcurrencyType::mainQueue, openStore()};
};

// One static place with the kind "peak" and one plain place with no kind, so the filter below
// should match exactly one row.
TEST_F(SLManagedObjectTest, PlacesAreMadeByClassAndFetchedBack) {
    auto summit = GPStaticLocation::initInContext(context);
    summit.setName("summit");
    summit.setKind("peak");
    summit.setLatitude(45.9763);
    summit.setHeight(4478);
    GPLocation::initInContext(context).setName("somewhere");
    ASSERT_TRUE(context.save());

    // The request is built for the class and narrowed by the key "kind"; the plain GPLocation has
    // no kind and is filtered out.
    const auto places =
        context.execute(SLManagedObject::fetchRequestInContext(GPStaticLocation::className, context)
                            .filterByKeyValue("kind", std::string("peak"))
                            .request());
    ASSERT_TRUE(places);
    ASSERT_EQ(places.value().size(), 1u);
    const GPStaticLocation read(places.value()[0]);
    EXPECT_EQ(read.name(), "summit");
    EXPECT_EQ(read.latitude(), 45.9763);
    // A longitude that was never set reads back as nullopt, not as 0.
    EXPECT_EQ(read.longitude(), std::nullopt);
    // The StaticLocation entity's root is the Location entity, which is why the SQL check below
    // reads the Location table for both kinds of place.
    EXPECT_EQ(
        &SLManagedObject::entityDescriptionInContext(GPStaticLocation::className, context)->root(),
        SLManagedObject::entityDescriptionInContext(GPLocation::className, context));

    // Deleting all of the subclass keeps the other place.
    SLManagedObject::deleteAllInContext(GPStaticLocation::className, context);
    ASSERT_TRUE(context.save());
    // Deleting by the subclass removed only "summit"; the plain place "somewhere" stays in the
    // shared table.
    EXPECT_EQ(sqliteTool("SELECT name FROM Location;"), std::vector<std::string>{"somewhere"});
    // An unknown class name throws invalid_argument instead of giving an empty object.
    EXPECT_THROW(SLManagedObject::initInContext("GPNowhere", context), std::invalid_argument);
}

TEST_F(SLManagedObjectTest, AnObjectHearsItsContextsChangesUntilItUnregisters) {
    auto place = GPLocation::initInContext(context);
    // Counts the calls of the change callback.
    int heard = 0;
    const auto token = SLManagedObject::registerForChangeNotifications(
        *place.object(), [&](const Context::ObjectChanges &) { ++heard; });
    // The save of the inserted place is the one change that is heard.
    ASSERT_TRUE(context.save());
    EXPECT_EQ(heard, 1);
    // After unregistering with the returned token, the rename's save reaches no callback and the
    // count stays at 1.
    SLManagedObject::unregisterForChangeNotifications(*place.object(), token);
    place.setName("renamed");
    ASSERT_TRUE(context.save());
    EXPECT_EQ(heard, 1);
}

// Values of the transformable attribute "memo" of a Note.
class Memo : public Coding {
public:
    std::string className() const override { return "Memo"; }
    // Always encodes the same text, so archiving a fresh Memo gives the same data that the note
    // holds.
    void encode(KeyedArchive &archive) const override { archive.encode("text", std::string("hi")); }
};
// Reports a dictionary or array kind, which the dictionary representation refuses with a message
// naming the class.
class Table : public AttributeObject {
public:
    explicit Table(Kind kind) : _kind(kind) {}
    std::string className() const override {
        return _kind == Kind::dictionary ? "Dictionary" : "Array";
    }
    Kind kind() const override { return _kind; }

private:
    Kind _kind;
};
// Neither Coding nor a table kind, so it is refused as an unsupported type.
class Sketch : public AttributeObject {
public:
    std::string className() const override { return "Sketch"; }
};

TEST_F(SLManagedObjectTest, ADictionaryHoldsTheValuesAndRefusesWhatCannotBeKept) {
    // A one-entity model parsed inline with the attributes title, count and memo, so this test
    // does not depend on the bundle's models.
    const auto model =
        ManagedObjectModel::parse(
            "<plist version=\"1.0\"><dict><key>entities</key><array><dict><key>name</key>"
            "<string>Note</string><key>attributes</key><array>"
            "<dict><key>name</key><string>title</string><key>type</key><integer>700</integer></"
            "dict>"
            "<dict><key>name</key><string>count</string><key>type</key><integer>300</integer></"
            "dict>"
            "<dict><key>name</key><string>memo</string><key>type</key><integer>1800</integer></"
            "dict>"
            "</array></dict></array></dict></plist>")
            .value();
    Context notes(Context::ConcurrencyType::mainQueue,
                  PersistentStoreCoordinator::open(model, folder.path() / "Notes.sqlite").value());
    auto note = notes.insertNewObject("Note").value();
    note->setValue("title", std::string("shopping"));
    note->setValue("memo", ObjectPointer(std::make_shared<Memo>()));
    // The count is never set, so only title and memo appear in the dictionary.
    const auto dictionary = SLManagedObject::dictionaryRepresentation(*note);
    // The count has no value and is left out; the memo is its archive.
    ASSERT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary.at("title"), AttributeValue(std::string("shopping")));
    EXPECT_EQ(dictionary.at("memo"), AttributeValue(KeyedArchive::archivedData(Memo())));

    // Each refused memo value with its exact message; the loop reuses the one note and replaces
    // its memo each time.
    const struct {
        ObjectPointer value;
        const char *message;
    } refused[] = {
        {std::make_shared<Table>(AttributeObject::Kind::dictionary),
         "Objects of type \"Dictionary\" are not supported as Core Data attributes."},
        {std::make_shared<Table>(AttributeObject::Kind::array),
         "Objects of type \"Array\" are not supported as Core Data attributes."},
        {std::make_shared<Sketch>(),
         "Unsupported object type \"Sketch\". Objects must conform to the NSCoding protocol."},
    };
    for (const auto &c : refused) {
        note->setValue("memo", c.value);
        // If no exception is thrown, ADD_FAILURE records it and the loop goes on; an exception of
        // another type escapes and fails the test.
        try {
            SLManagedObject::dictionaryRepresentation(*note);
            ADD_FAILURE() << "no exception for " << c.value->className();
        } catch (const platform::GenericException &exception) {
            EXPECT_STREQ(exception.what(), c.message);
        }
    }
}

} // namespace
