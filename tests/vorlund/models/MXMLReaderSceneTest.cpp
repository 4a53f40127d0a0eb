// The MetaStore XML reader over the drawing store: scene objects made by class name from the
// GLDrawModel's prototypes, a whole scene from its context down and a skin read under a window.
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/xml/MXMLReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlund;

namespace {

// This is the same model key as in the vocabulary. It appears as the modelId attribute and inside
// the reference texts of the documents below.
constexpr MUniqueId drawModelKey = static_cast<MUniqueId>(0xb6d2815c54e35037ull);

// Builds a class reference with no instance part. It is used as a query type and, together with an
// instance id, to address one object.
Reference sceneType(const char *className) {
    return Reference(drawModelKey, MIdentifierCRef(className));
}

class MXMLReaderSceneTest : public ::testing::Test {
protected:
    // Each test starts from a store that holds the GLDrawModel's meta-model, so the reader can
    // make objects by class name.
    void SetUp() override { models::buildGLDrawModel(store); }

    void read(const std::string &document, const Reference &parent = Reference()) {
        // The stream reads straight from the document's bytes through a 1024-byte buffer. The
        // document must stay alive until read returns.
        MBufferedInputStream stream(
            new MBufferedInputStreamProviderBytes(MBytesCRef(document.data(), document.size())),
            1024);
        const auto transaction = store->createTransaction();
        // All of the reader's writes go into one transaction. If read throws, commit is never
        // reached and the exception reaches the caller, which the refusal test relies on.
        MXMLReader::read(&stream, parent, {}, store, transaction);
        transaction->commit();
    }
    MetaObjectList children(const Reference &parent, const char *className) {
        // Results are sorted by the order attribute. In the scene test, the GLDrawArrays with
        // order 2 comes before the GLText with order 4.
        return store->query(parent, sceneType(className), false, constants::matchAllCriterion, 0,
                            -1, MStringCRef(L"order"));
    }
    static MValue attribute(const MSimpleSharedPointer<MetaObject> &object, const char *name) {
        // Looks the index up by name on every call, so it works for whichever class a query
        // returned.
        return object->getAttribute(object->indexOfAttribute(MIdentifierCRef(name)));
    }

    MSimpleSharedPointer<MetaObjectStore> store{new StructMetaObjectContainerImpl()};
};

TEST_F(MXMLReaderSceneTest, SceneDocumentLoadsIntoTheDrawingStore) {
    read(R"(<?xml version="1.0" encoding="UTF-8"?>
<MetaStore modelId="b6d2815c54e35037">
    <GLContext _id="c0">
        <GLTextBuffer _id="c1" label="Digits" characters="0123456789" spaceWidth="0.4"/>
        <GLWindow _id="c2" backgroundColor="255" opaque="false">
            <GLViewport _id="c3" z="2" width="-20">
                <GLView _id="c4" viewpoint="3" zFar="100">
                    <GLContainer _id="c5" color="-256" name="needle" order="1">
                        <GLText _id="c6" text="12.5" order="4"
                                textBuffer="@b6d2815c54e35037:GLTextBuffer#c1"/>
                        <GLDrawArrays count="4" primitiveType="5" sx="2" order="2"/>
                    </GLContainer>
                </GLView>
            </GLViewport>
            <GLToolbarButton title="Hold" index="1" enabled="maybe"/>
        </GLWindow>
    </GLContext>
</MetaStore>)");

    // The _id texts are read as hexadecimal: "c0" becomes instance 0xc0 and "c5" becomes 0xc5.
    const Reference context(sceneType("GLContext"), 0xc0);
    const Reference window(sceneType("GLWindow"), 0xc2);
    const Reference container(sceneType("GLContainer"), 0xc5);
    ASSERT_TRUE(store->get(context));
    EXPECT_EQ(store->get(window)->getPartOf(), context);
    // The text "255" is stored in the attribute's own type, a 64-bit integer here, not as a
    // string.
    EXPECT_EQ(attribute(store->get(window), "backgroundColor"), MValue(int64_t{255}));
    EXPECT_EQ(attribute(store->get(window), "opaque"), MValue(false));
    EXPECT_EQ(attribute(store->get(Reference(sceneType("GLTextBuffer"), 0xc1)), "spaceWidth"),
              MValue(0.4f));

    const auto views = children(Reference(sceneType("GLViewport"), 0xc3), "GLView");
    ASSERT_EQ(views->size(), 1u);
    // The integer text "100" is converted to zFar's float type.
    EXPECT_EQ(attribute((*views)[0], "zFar"), MValue(100.0f));

    // Components of every kind under the container, by the base class.
    const auto components = children(container, "GLComponent");
    // Querying by the base class GLComponent returns objects of its subclasses GLText and
    // GLDrawArrays. The GLDrawArrays has no _id and is still stored.
    ASSERT_EQ(components->size(), 2u);
    EXPECT_EQ((*components)[0]->getType(), sceneType("GLDrawArrays"));
    EXPECT_EQ(attribute((*components)[0], "sx"), MValue(2.0f));
    EXPECT_EQ(attribute((*components)[0], "sy"), MValue(1.0f)); // the prototype's
    EXPECT_EQ(attribute((*components)[1], "text"), MValue(L"12.5"));
    // A reference written in its text form in the document reads back as a Reference to the
    // GLTextBuffer with instance 0xc1.
    EXPECT_EQ(attribute((*components)[1], "textBuffer"),
              MValue(Reference(sceneType("GLTextBuffer"), 0xc1)));
    EXPECT_EQ(attribute(store->get(container), "name"), MValue(MIdentifierCRef("needle")));

    const auto buttons = children(window, "GLToolbarButton");
    ASSERT_EQ(buttons->size(), 1u);
    EXPECT_EQ(attribute((*buttons)[0], "title"), MValue(L"Hold"));
    // The expected true matches the default text of enabled in the builder tests, which is the
    // value left after the text "maybe".
    EXPECT_EQ(attribute((*buttons)[0], "enabled"), MValue(true));
}

// A skin names no parent of its own: the caller puts it under a window, and reading it again
// with the same ids changes nothing.
TEST_F(MXMLReaderSceneTest, SkinGoesUnderTheCallersWindow) {
    read(R"(<MetaStore modelId="b6d2815c54e35037"><GLContext _id="1">
                <GLWindow _id="2"/></GLContext></MetaStore>)");
    const Reference window(sceneType("GLWindow"), 2);
    const std::string skin = R"(<MetaStore modelId="b6d2815c54e35037">
        <GLViewport _id="10" z="1"><GLView _id="11"><GLContainer _id="12"/></GLView></GLViewport>
        <GLViewport _id="20" z="2"/>
    </MetaStore>)";
    // The skin is read twice into the same window. The second pass meets the same ids and must add
    // no objects.
    read(skin, window);
    read(skin, window);
    const auto viewports = children(window, "GLViewport");
    ASSERT_EQ(viewports->size(), 2u);
    EXPECT_EQ((*viewports)[0]->getInstanceId(), 0x10);
    // Five ordered objects are expected: the window from the first document plus the skin's two
    // viewports, its view and its container. A duplicating second pass would give 9.
    EXPECT_EQ(store->count(Reference(), sceneType("GLOrderedObject"), false,
                           constants::matchAllCriterion),
              5);
}

TEST_F(MXMLReaderSceneTest, AbstractAndUnknownClassesAreRefused) {
    // GLOrderedObject is abstract in the model and GLNeedle is not a model class, so either name
    // must make read throw.
    for (const char *className : {"GLOrderedObject", "GLNeedle"}) {
        SCOPED_TRACE(className);
        EXPECT_THROW(read(std::string(R"(<MetaStore modelId="b6d2815c54e35037"><)") + className +
                          "/></MetaStore>"),
                     MetaStoreException);
    }
}

} // namespace
