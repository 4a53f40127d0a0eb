// Keyed archives: an object with the coding interface written and read back with every kind of
// value and a nested object, archives that cannot be read, and objects kept in a transformable
// attribute of a store.
#include "platform/persistence/KeyedArchive.h"

#include "platform/persistence/ManagedObjectContext.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::persistence;

namespace {

// Holds each field as an AttributeValue. encode writes six fields plus an empty value under
// "nothing", and make reads the six back, leaving "nothing" unread.
class Waypoint : public Coding {
public:
    std::string className() const override { return "Waypoint"; }
    void encode(KeyedArchive &archive) const override {
        archive.encode("name", name);
        archive.encode("elevation", elevation);
        archive.encode("bearing", bearing);
        archive.encode("visited", visited);
        archive.encode("photo", photo);
        archive.encode("next", next);
        archive.encode("nothing", AttributeValue());
    }
    // The factory registered under "Waypoint"; unarchive calls it by the class name that was
    // archived, and an unregistered name fails.
    static std::shared_ptr<const Coding> make(const KeyedArchive &archive) {
        auto point = std::make_shared<Waypoint>();
        point->name = archive.decode("name");
        point->elevation = archive.decode("elevation");
        point->bearing = archive.decode("bearing");
        point->visited = archive.decode("visited");
        point->photo = archive.decode("photo");
        point->next = archive.decode("next");
        return point;
    }
    // make builds new objects, so nested points are compared by value, recursing when both have an
    // ObjectPointer in next; otherwise the two next values are compared directly, which also
    // covers both being empty. Each nested object is assumed to be a Waypoint.
    bool sameAs(const Waypoint &other) const {
        const auto *nextPoint = std::get_if<ObjectPointer>(&next);
        const auto *otherNext = std::get_if<ObjectPointer>(&other.next);
        const bool sameNext = nextPoint && otherNext
                                  ? static_cast<const Waypoint &>(**nextPoint)
                                        .sameAs(static_cast<const Waypoint &>(**otherNext))
                                  : next == other.next;
        return name == other.name && elevation == other.elevation && bearing == other.bearing &&
               visited == other.visited && photo == other.photo && sameNext;
    }

    // Fields that are never set stay default-constructed, the same empty value written under
    // "nothing"; summit leaves four of them empty, so empty values make the round trip as well.
    AttributeValue name, elevation, bearing, visited, photo, next;
};

// An object without the coding interface.
class Sketch : public AttributeObject {
public:
    // Has a class name but no encode, so an attribute holding one cannot be archived; the save at
    // 363 relies on this.
    std::string className() const override { return "Sketch"; }
};

class KeyedArchiveTest : public ::testing::Test {
protected:
    // Registered in the constructor, so the factory is in place before each test body runs.
    KeyedArchiveTest() { KeyedArchive::registerClass("Waypoint", &Waypoint::make); }

    // start carries a string, a negative int64, a double, true, bytes that include 0 and 255, and
    // summit as a nested object; summit's name holds XML-special characters and quotes.
    static std::shared_ptr<Waypoint> route() {
        auto summit = std::make_shared<Waypoint>();
        summit->name = std::string("summit <&> \"top\"");
        summit->elevation = std::int64_t(4478);
        auto start = std::make_shared<Waypoint>();
        start->name = std::string("Lake");
        start->elevation = std::int64_t(-28); // below sea level
        start->bearing = 271.25;
        start->visited = true;
        start->photo = Bytes{0, 1, 255, 128};
        start->next = ObjectPointer(summit);
        return start;
    }
};

TEST_F(KeyedArchiveTest, AnObjectComesBackWithEveryValueAndItsNestedObject) {
    const auto start = route();
    auto read = KeyedArchive::unarchive(KeyedArchive::archivedData(*start));
    ASSERT_TRUE(read) << read.error();
    // The class name is checked first, so the static_cast on the next line is to the right type.
    ASSERT_EQ(read.value()->className(), "Waypoint");
    EXPECT_TRUE(static_cast<const Waypoint &>(*read.value()).sameAs(*start));
}

TEST_F(KeyedArchiveTest, ArchivesThatCannotBeReadSaySo) {
    // Never registered: its archive is written without trouble, but nothing can make an object
    // from it.
    class Unknown : public Coding {
        std::string className() const override { return "Unknown"; }
        void encode(KeyedArchive &) const override {}
    };
    const std::string text = "not an archive";
    const struct {
        Bytes data;
        const char *reason;
    } cases[] = {
        {KeyedArchive::archivedData(Unknown()), "no class \"Unknown\""},
        {Bytes(text.begin(), text.end()), "no keyed archive"},
        {Bytes{}, "no keyed archive"},
    };
    // Both a plain text and an empty byte string are refused as no keyed archive at all.
    for (const auto &c : cases) {
        auto read = KeyedArchive::unarchive(c.data);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
    }
}

TEST_F(KeyedArchiveTest, ATransformableAttributeKeepsItsObjectInTheStore) {
    testsupport::TemporaryFolder folder;
    // An inline model with one entity, Trip, whose only attribute is start.
    const auto model =
        ManagedObjectModel::parse(
            "<plist version=\"1.0\"><dict><key>entities</key><array><dict><key>name</key>"
            "<string>Trip</string><key>attributes</key><array><dict><key>name</key>"
            "<string>start</string><key>type</key><integer>1800</integer></dict></array></dict>"
            "</array></dict></plist>")
            .value();
    const auto file = folder.path() / "Trips.sqlite";
    {
        // This context and its coordinator live only in this block, so the reopen at 368 reads
        // what reached the file.
        ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::mainQueue,
                                     PersistentStoreCoordinator::open(model, file).value());
        auto trip = context.insertNewObject("Trip").value();
        trip->setValue("start", ObjectPointer(route()));
        auto first = context.save();
        ASSERT_TRUE(first) << first.error();
        // An object that cannot be archived fails the save; the store keeps what it had.
        auto sketched = context.insertNewObject("Trip").value();
        sketched->setValue("start", ObjectPointer(std::make_shared<Sketch>()));
        auto saved = context.save();
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().find("\"start\" of Trip cannot be archived"), std::string::npos)
            << saved.error();
    }
    // A new coordinator on the same file: the value has to be decoded from the store, not taken
    // from memory.
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::mainQueue,
                                 PersistentStoreCoordinator::open(model, file).value());
    FetchRequest request;
    request.entityName = "Trip";
    auto trips = context.execute(request);
    ASSERT_TRUE(trips) << trips.error();
    ASSERT_EQ(trips.value().size(), 1u);
    // start comes back as an ObjectPointer and matches a newly built route, its nested summit
    // included.
    const auto *start = std::get_if<ObjectPointer>(&trips.value()[0]->value("start"));
    ASSERT_TRUE(start && *start);
    EXPECT_TRUE(static_cast<const Waypoint &>(**start).sameAs(*route()));
}

} // namespace
