/*
 * Tests the store's meta-model through StoreFixture. The tests cover creating objects from
 * registered prototypes and built-in classes, answering superclass, kind-of and child-class
 * questions, and describing built-in classes as class objects. Each test takes the meta-model from
 * the fixture's store. It checks either the returned objects or, through errorOf, the exception
 * code and number that a failing call raises. The four references below name built-in things in
 * model 1 and are shared by the tests.
 */
#include "tests/support/StoreTestSupport.h"

#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/model/Element.h"

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

using MetaObjectMetaModelImplTest = StoreFixture;

// Model 1 with a default-constructed identifier. It is used as the parent when counting the
// built-in MetaObject instances.
const Reference builtInModel(1, MIdentifierCRef());
const Reference elementClass(1, MIdentifierCRef("Element"));
const Reference metaObjectClass(1, MIdentifierCRef("MetaObject"));
const Reference partOfClass(1, MIdentifierCRef("PartOf"));

TEST_F(MetaObjectMetaModelImplTest, CreatesObjectsFromPrototypesAndBuiltInClasses) {
    const auto metaModel = store->getMetaModel();
    const Reference folder = putFolder();
    // createObject with a registered class gives a fresh object of that type. Its instance id
    // stays 0 because nothing assigns one until a put, and its part-of is the given parent.
    const auto item = metaModel->createObject(folder, Item::type);
    EXPECT_TRUE(item->getType().sameType(Item::type));
    EXPECT_EQ(item->getPartOf(), folder);
    EXPECT_EQ(item->getInstanceId(), 0);
    // A registered class accepts a parent without id; an unregistered one does not.
    const Reference classAsParent = Folder::type;
    EXPECT_TRUE(metaModel->createObject(classAsParent, Reference(Item::type, 5)));
    // Each case names itself for SCOPED_TRACE and gives the exception code and number that errorOf
    // must report.
    struct Case {
        const char *what;
        Reference parent;
        Reference classReference;
        int32_t code;
        int32_t line;
    };
    // The second case is the counterpart of the call above: a built-in class refuses a class as
    // parent and needs an object reference.
    const Case failures[] = {
        {"user class without prototype", Reference(),
         Reference(modelKey, MIdentifierCRef("Unknown")), MetaStoreException::classNotUsableHere,
         135},
        {"class as parent", Folder::type, elementClass, MetaStoreException::objectReferenceRequired,
         101},
        {"parent of another model", folder, elementClass, MetaStoreException::parentInOtherModel,
         113},
        {"unknown built-in class", Reference(), Reference(1, MIdentifierCRef("Nothing")),
         MetaStoreException::noSuchBuiltInClass, 132},
        {"no class", Reference(), Reference(), MetaStoreException::classReferenceRequired, 137},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        // The pair errorOf yields must match the case exactly, so a call that throws a different
        // code, or throws from elsewhere, fails here.
        EXPECT_EQ(errorOf([&] { metaModel->createObject(c.parent, c.classReference); }),
                  std::make_pair(c.code, c.line));
    }
    // The parent is an object of the built-in model itself, which is why Element may be created
    // under it, unlike under the user folder above.
    const Reference description(1, MIdentifierCRef("MetaObject"), itemDescriptionId);
    const auto element = metaModel->createObject(description, elementClass);
    // A built-in class yields its own C++ type, here model::Element.
    EXPECT_NE(dynamic_cast<model::Element *>(element.get()), nullptr);
    EXPECT_EQ(element->getPartOf(), description);
}

TEST_F(MetaObjectMetaModelImplTest, AnswersClassQuestionsFromTheDescriptions) {
    const auto metaModel = store->getMetaModel();
    // Folder has no superclass, and SpecialItem has exactly Item.
    EXPECT_TRUE(metaModel->getSuperclasses(Folder::type)->empty());
    EXPECT_EQ(*metaModel->getSuperclasses(SpecialItem::type), MSimpleVector<Reference>{Item::type});
    SpecialItem special;
    EXPECT_TRUE(metaModel->isKindOf(special, Item::type));
    // isKindOf only goes upward: a plain Item is no SpecialItem, and a user class is not a kind of
    // the built-in MetaObject.
    EXPECT_FALSE(metaModel->isKindOf(Item(), SpecialItem::type));
    EXPECT_FALSE(metaModel->isKindOf(special, metaObjectClass));

    // Child classes depend on the class part alone: a Folder reference with id 77 gives the very
    // same vector object as Folder::type, as the pointer comparison shows.
    const auto underFolder = metaModel->getChildClasses(Reference(Folder::type, 77));
    ASSERT_EQ(underFolder->size(), 2u);
    EXPECT_EQ(underFolder.get(), metaModel->getChildClasses(Folder::type).get());
    // A model as parent lists its top-level classes, here only Folder.
    EXPECT_EQ(*metaModel->getChildClasses(storetest::model),
              MSimpleVector<Reference>{Folder::type});
    EXPECT_TRUE(metaModel->getChildClasses(Reference())->empty());
    // MetaObject's child classes come in the meta-model's order and include MetaObject itself.
    EXPECT_EQ(*metaModel->getChildClasses(metaObjectClass),
              (MSimpleVector<Reference>{partOfClass, elementClass, metaObjectClass}));
    // Four MetaObject-class instances are stored under the built-in model.
    EXPECT_EQ(store->count(builtInModel, metaObjectClass, false, constants::matchAllCriterion), 4);
}

TEST_F(MetaObjectMetaModelImplTest, DescribesTheBuiltInClassesItself) {
    const auto metaModel = store->getMetaModel();
    // getClassObject returns the MetaObject that describes a built-in class.
    const auto partOf = metaModel->getClassObject(partOfClass);
    ASSERT_TRUE(partOf);
    // The id is compared against a fixed constant, bit for bit.
    EXPECT_EQ(partOf->getInstanceId(), static_cast<MUniqueId>(0x88a85258badd7b3cull));
    EXPECT_EQ(partOf->getAttribute(1), MValue(int32_t(0)));
    // The class object's own reference maps back to the class it describes.
    EXPECT_EQ(metaModel->getClassReferenceOf(partOf->getReference()), partOfClass);
    // A description id under the MetaObject class maps to the user class it describes, here
    // SpecialItem.
    EXPECT_EQ(metaModel->getClassReferenceOf(
                  Reference(1, MIdentifierCRef("MetaObject"), specialItemDescriptionId)),
              SpecialItem::type);
    // A plain class reference is no description, so the lookup throws; only the number is checked.
    EXPECT_EQ(errorOf([&] { metaModel->getClassReferenceOf(Folder::type); }).second, 639);
    // An unknown user class yields a null class object rather than an exception.
    EXPECT_FALSE(metaModel->getClassObject(Reference(modelKey, MIdentifierCRef("Unknown"))));
}

} // namespace
