// Model files: inheritance of attributes, the family of an entity, where a model is looked up,
// and the files that are refused.
#include "platform/persistence/ManagedObjectModel.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace platform::persistence;

namespace {

// Built from a macro given to the build, joined with the path literal at compile time.
const std::string modelFolder = VORLUND_SOURCE_DIR "/tests/platform/persistence";

// Wraps entity dictionaries in a plist with an array under "entities"; names are put in as they
// are, unescaped, so each bad name reaches the parser unchanged.
std::string modelText(const std::string &entities) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>entities</key><array>" +
           entities + "</array></dict></plist>";
}

// An empty parent leaves out the parent key, giving an entity with no parent.
std::string entity(const std::string &name, const std::string &parent,
                   const std::string &attributes) {
    return "<dict><key>name</key><string>" + name + "</string>" +
           (parent.empty() ? "" : "<key>parent</key><string>" + parent + "</string>") +
           "<key>attributes</key><array>" + attributes + "</array></dict>";
}

// The type goes in as a plain number; the model decides which numbers it knows.
std::string attribute(const std::string &name, int type) {
    return "<dict><key>name</key><string>" + name + "</string><key>type</key><integer>" +
           std::to_string(type) + "</integer></dict>";
}

std::vector<std::string> namesOf(const std::vector<AttributeDescription> &attributes) {
    std::vector<std::string> names;
    for (const auto &a : attributes) {
        names.push_back(a.name);
    }
    return names;
}

TEST(ManagedObjectModelTest, AnEntityInheritsItsParentsAttributesAndBelongsToItsFamily) {
    auto model = ManagedObjectModel::load(modelFolder, "Locations");
    ASSERT_TRUE(model) << model.error();
    const EntityDescription *location = model.value()->entity("Location");
    const EntityDescription *staticLocation = model.value()->entity("StaticLocation");
    ASSERT_TRUE(location && staticLocation);
    // The inherited name, order and kind from Location come first, then StaticLocation's own
    // latitude, longitude and height.
    EXPECT_EQ(
        namesOf(staticLocation->attributes()),
        (std::vector<std::string>{"name", "order", "kind", "latitude", "longitude", "height"}));
    EXPECT_EQ(staticLocation->attribute("latitude")->type, AttributeType::doubleType);
    EXPECT_EQ(staticLocation->parent(), location);
    // root follows the parents to the top, here Location, one step up.
    EXPECT_EQ(&staticLocation->root(), location);
    // family is the entity and every entity below it, so the leaf's family is itself alone.
    EXPECT_EQ(location->family(),
              (std::vector<const EntityDescription *>{location, staticLocation}));
    EXPECT_EQ(staticLocation->family(), (std::vector<const EntityDescription *>{staticLocation}));
}

TEST(ManagedObjectModelTest, TheVersionedModelFileComesBeforeThePlainOne) {
    testsupport::TemporaryFolder folder;
    // The temporary stream is flushed and closed at the end of the statement, so the file is whole
    // before load reads it.
    std::ofstream(folder.path() / "Places.mom")
        << modelText(entity("Plain", "", attribute("name", 700)));
    auto plain = ManagedObjectModel::load(folder.path(), "Places");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_TRUE(plain.value()->entity("Plain"));
    // With both files there, the same name now loads the .momd one; a name with no file fails.
    std::ofstream(folder.path() / "Places.momd")
        << modelText(entity("Versioned", "", attribute("name", 700)));
    auto versioned = ManagedObjectModel::load(folder.path(), "Places");
    ASSERT_TRUE(versioned) << versioned.error();
    EXPECT_TRUE(versioned.value()->entity("Versioned"));
    EXPECT_FALSE(ManagedObjectModel::load(folder.path(), "Elsewhere"));
}

TEST(ManagedObjectModelTest, BrokenModelsAreRefusedWithTheReason) {
    // The cases in turn: no entities array, a name beginning with a digit, an attribute name with
    // quotes and SQL, type 701, which is refused, an unknown parent, two entities that are each
    // other's parent, one entity given twice, and a child that redefines a parent's attribute.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"<plist version=\"1.0\"><dict/></plist>", "no array of entities"},
        {modelText(entity("1st", "", "")), "is not an identifier"},
        // A name that could end a quoted SQL identifier never reaches the store.
        {modelText(entity("Location", "", attribute("x\" TEXT); DROP TABLE t; --", 700))),
         "needs an identifier"},
        {modelText(entity("Location", "", attribute("name", 701))), "a known type"},
        {modelText(entity("Location", "Nowhere", "")), "\"Nowhere\" of \"Location\" is no entity"},
        {modelText(entity("A", "B", "") + entity("B", "A", "")), "form a cycle"},
        {modelText(entity("A", "", "") + entity("A", "", "")), "defined twice"},
        {modelText(entity("A", "", attribute("name", 700)) +
                   entity("B", "A", attribute("name", 500))),
         "\"name\" of \"B\" is defined twice"},
    };
    for (const auto &c : cases) {
        auto model = ManagedObjectModel::parse(c.text);
        // Each text must fail to parse, and the error must contain the reason given for its case.
        ASSERT_FALSE(model) << c.text;
        EXPECT_NE(model.error().find(c.reason), std::string::npos) << model.error();
    }
}

} // namespace
