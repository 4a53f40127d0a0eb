// The generated scene, component, data, texture, text-buffer and light classes: defaults, the
// attribute interface by index and by name, bound texts, conversion, clone and the assigns.
#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/framework/opengl/GLCanvas.h"
#include "vorlund/framework/opengl/GLColors.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/GLData.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLGenTexture.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLLight.h"
#include "vorlund/framework/opengl/GLLighting.h"
#include "vorlund/framework/opengl/GLNormals.h"
#include "vorlund/framework/opengl/GLOrderedObject.h"
#include "vorlund/framework/opengl/GLPrimitive.h"
#include "vorlund/framework/opengl/GLProxyComponent.h"
#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

// The type reference of every class in the table, and the model reference, are expected under this
// one key, so a class that reports any other key fails the first test.
constexpr MUniqueId glDrawModelKey = static_cast<MUniqueId>(0xb6d2815c54e35037ull);
// A GLContext reference with instance id 0x77, used as the parent for objects built with the
// parent-and-id constructor; the tests check it survives construction, clone and both kinds of
// assign.
const Reference contextReference(GLContext::vocabulary.type, 0x77);

// One row of the class table: the class name, which is also the identifier in its expected type
// reference, a factory that builds a default object, and the number of attributes it must report.
struct ClassCase {
    const char *name;
    std::function<MSimpleSharedPointer<MetaObject>()> make;
    int32_t attributeCount;
};

// Builds a default Class on the heap and hands it to a shared pointer typed as the MetaObject
// base, so one loop can test every class through the base interface.
template <class Class> MSimpleSharedPointer<MetaObject> make() {
    return MSimpleSharedPointer<MetaObject>(new Class());
}

// The counts bound the valid indexes. For example, GLDrawArrays's 30 allows indexes 0 to 29, and
// the name test below finds its "first" at 29. GLContext reports no attributes at all.
const ClassCase classes[] = {
    {"GLData", make<GLData>, 4},
    {"GLVertices", make<GLVertices>, 4},
    {"GLNormals", make<GLNormals>, 4},
    {"GLIndices", make<GLIndices>, 4},
    {"GLColors", make<GLColors>, 4},
    {"GLTexCoords", make<GLTexCoords>, 4},
    {"GLTexture", make<GLTexture>, 15},
    {"GLGenTexture", make<GLGenTexture>, 17},
    {"GLTextBuffer", make<GLTextBuffer>, 24},
    {"GLLight", make<GLLight>, 6},
    {"GLLighting", make<GLLighting>, 1},
    {"GLContext", make<GLContext>, 0},
    {"GLOrderedObject", make<GLOrderedObject>, 1},
    {"GLCanvas", make<GLCanvas>, 4},
    {"GLWindow", make<GLWindow>, 9},
    {"GLViewport", make<GLViewport>, 9},
    {"GLView", make<GLView>, 11},
    {"GLToolbarButton", make<GLToolbarButton>, 6},
    {"GLComponent", make<GLComponent>, 15},
    {"GLPrimitive", make<GLPrimitive>, 29},
    {"GLDrawArrays", make<GLDrawArrays>, 30},
    {"GLDrawElements", make<GLDrawElements>, 30},
    {"GLContainer", make<GLContainer>, 15},
    {"GLProxyComponent", make<GLProxyComponent>, 16},
    {"GLText", make<GLText>, 19},
};

// For each class this checks its identity (type, model, no parent, reference equal to type) and
// that its name table and index lookup agree entry by entry.
TEST(GLDrawModelClassesTest, EveryClassAnswersItsTypeModelAndAttributeTablesConsistently) {
    for (const ClassCase &entry : classes) {
        SCOPED_TRACE(entry.name);
        // A fresh object per row, so no row sees state left by another.
        const MSimpleSharedPointer<MetaObject> object = entry.make();
        EXPECT_EQ(object->getType(), Reference(glDrawModelKey, MIdentifierCRef(entry.name)));
        // A default-built object carries instance id 0.
        EXPECT_EQ(object->getType().instanceId, 0);
        // The model reference is the shared key with an empty identifier, the same for every
        // class.
        EXPECT_EQ(object->getModel(), Reference(glDrawModelKey, MIdentifierCRef()));
        EXPECT_TRUE(object->getPartOf().isNone());
        // With id 0 and no parent, the object's reference is exactly its type.
        EXPECT_EQ(object->getReference(), object->getType());
        // ASSERT rather than EXPECT, so a wrong count stops the row before the loop reads past the
        // end of the name table.
        ASSERT_EQ(object->getAttributeCount(), entry.attributeCount);
        for (int32_t index = 0; index < entry.attributeCount; ++index) {
            // indexOfAttribute must invert the name table, so two attributes sharing a name in one
            // class would fail here at the later index.
            const MIdentifierCRef &name = object->getAttributeNames()[index];
            EXPECT_EQ(object->indexOfAttribute(name), index) << name.view();
            // The value an attribute gives is of the attribute's declared type.
            EXPECT_EQ(object->getAttribute(index).getType(), object->getAttributeType(index))
                << name.view();
            // Every attribute has bound texts. Where the class sets no bound, these are the
            // placeholders "min" and "max" seen in the bound-text test.
            EXPECT_FALSE(object->getAttributeMin(index).isNull());
            EXPECT_FALSE(object->getAttributeMax(index).isNull());
        }
        // An index just below or just above the valid range reads as an empty value rather than
        // throwing.
        EXPECT_EQ(object->getAttribute(-1).getType(), MValue::typeEmpty);
        EXPECT_EQ(object->getAttribute(entry.attributeCount).getType(), MValue::typeEmpty);
        // An empty name matches no attribute in any class.
        EXPECT_EQ(object->indexOfAttribute(MIdentifierCRef("")), -1);
        // "order" must be attribute 0 in exactly the classes that are GLOrderedObject, and absent
        // from every other class, such as GLData or GLContext.
        const bool ordered = dynamic_cast<const GLOrderedObject *>(object.get()) != nullptr;
        EXPECT_EQ(object->indexOfAttribute(MIdentifierCRef("order")), ordered ? 0 : -1);
    }
}

// Each row gives a class, an attribute and its expected default. The object comes from the same
// factories as the class table, and the attribute is reached by name, not by index.
TEST(GLDrawModelClassesTest, DefaultsAreThoseOfTheModel) {
    const struct {
        const char *className;
        const char *attribute;
        MValue expected;
    } cases[] = {
        {"GLData", "littleEndian", MValue(true)},
        {"GLData", "sampleSize", MValue(int32_t{4})},
        {"GLData", "url", MValue(constants::emptyString)},
        {"GLIndices", "sampleSize", MValue(int32_t{4})},
        {"GLTexture", "minFilter", MValue(int32_t{1})},
        {"GLTexture", "magFilter", MValue(int32_t{1})},
        {"GLTexture", "wrapT", MValue(int32_t{0})},
        {"GLGenTexture", "refresh", MValue(int32_t{0})},
        {"GLGenTexture", "depthBufferEnabled", MValue(false)},
        {"GLTextBuffer", "spaceWidth", MValue(0.6f)},
        {"GLTextBuffer", "lineHeight", MValue(1.0f)},
        {"GLTextBuffer", "vertices", MValue(constants::noneReference)},
        {"GLLight", "littleEndian", MValue(true)},
        {"GLLight", "position", MValue(constants::emptyBytes)},
        {"GLLighting", "shininess", MValue(int32_t{0})},
        {"GLWindow", "xppi", MValue(100.0f)},
        {"GLWindow", "yppi", MValue(100.0f)},
        {"GLWindow", "opaque", MValue(true)},
        {"GLWindow", "fullscreen", MValue(false)},
        {"GLWindow", "backgroundColor", MValue(int64_t{0})},
        {"GLView", "right", MValue(1.0f)},
        {"GLView", "bottom", MValue(1.0f)},
        {"GLView", "zFar", MValue(1.0f)},
        {"GLView", "lighting", MValue(constants::noneReference)},
        {"GLToolbarButton", "enabled", MValue(true)},
        {"GLToolbarButton", "title", MValue(constants::emptyString)},
        {"GLDrawArrays", "color", MValue(int64_t{-1})},
        {"GLDrawArrays", "name", MValue(constants::emptyIdentifier)},
        {"GLDrawArrays", "rotAxisZ", MValue(1.0f)},
        {"GLDrawArrays", "rotAxisX", MValue(0.0f)},
        {"GLDrawArrays", "tsy", MValue(1.0f)},
        {"GLDrawArrays", "lineWidth", MValue(1.0f)},
        {"GLDrawArrays", "pointSize", MValue(1.0f)},
        {"GLDrawArrays", "texture", MValue(constants::noneReference)},
        {"GLDrawArrays", "first", MValue(int32_t{0})},
        {"GLDrawElements", "indices", MValue(constants::noneReference)},
        {"GLText", "text", MValue(constants::emptyString)},
        {"GLProxyComponent", "proxy", MValue(constants::noneReference)},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(std::string(entry.className) + "." + entry.attribute);
        MSimpleSharedPointer<MetaObject> object;
        // The class is found by name in the table. A className missing from the table leaves the
        // pointer empty, and the ASSERT below stops that row.
        for (const ClassCase &candidate : classes) {
            if (std::string(candidate.name) == entry.className) {
                object = candidate.make();
            }
        }
        ASSERT_TRUE(object);
        // The default is read through name-to-index lookup, so a missing or misspelt name gives -1
        // and the ASSERT_GE stops the row before getAttribute(-1) would return an empty value.
        const int32_t index = object->indexOfAttribute(MIdentifierCRef(entry.attribute));
        ASSERT_GE(index, 0);
        EXPECT_EQ(object->getAttribute(index), entry.expected);
    }
}

// The parent-and-id constructor sets only the parent and the instance id. Every field keeps the
// same default a default-built GLWindow has, including width and height at 0.
TEST(GLDrawModelClassesTest, ParentAndIdConstructorGivesTheDefaultsUnderTheParent) {
    const GLWindow window(contextReference, 0x1234);
    EXPECT_EQ(window.getPartOf(), contextReference);
    // The reference pairs GLWindow's type with the id given, 0x1234.
    EXPECT_EQ(window.getReference(), Reference(GLWindow::vocabulary.type, 0x1234));
    EXPECT_EQ(window.xppi, 100.0f);
    EXPECT_EQ(window.yppi, 100.0f);
    EXPECT_TRUE(window.opaque);
    EXPECT_FALSE(window.depthBufferEnabled);
    EXPECT_FALSE(window.fullscreen);
    EXPECT_EQ(window.backgroundColor, 0);
    EXPECT_EQ(window.width, 0);
    EXPECT_EQ(window.height, 0);
}

// Lookup is exact and case-sensitive, and each class answers only for its own names. Prefixes such
// as "zN" and a capitalised "Lighting" give -1. "resetDepthBuffer" is 8 in GLViewport but absent
// from GLWindow. At index 29, GLDrawArrays has "first" and GLDrawElements has "indices", and
// neither class knows the other's name.
TEST(GLDrawModelClassesTest, NamesAreFoundExactlyAndOnlyInTheirOwnClass) {
    const GLViewport viewport;
    const GLWindow window;
    const GLView view;
    const GLTextBuffer font;
    const GLDrawArrays arrays;
    const GLDrawElements elements;
    // Rows hold references to the objects above, so one table can mix classes through the
    // MetaObject interface.
    const struct {
        const MetaObject &object;
        const char *name;
        int32_t index;
    } cases[] = {
        {viewport, "resetDepthBuffer", 8},
        {window, "resetDepthBuffer", -1},
        {view, "l", -1},
        {view, "zN", -1},
        {view, "zNear", 7},
        {view, "Lighting", -1},
        {font, "littleEndian", 2},
        {font, "label", 15},
        {font, "lineHeight", 21},
        {font, "baseLevel", 11},
        {font, "baseline", 17},
        {arrays, "first", 29},
        {elements, "first", -1},
        {elements, "indices", 29},
        {arrays, "indices", -1},
        {arrays, "rotAxisY", 12},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each name is wrapped as an MIdentifierCRef before lookup, the same way the other tests
        // look names up.
        EXPECT_EQ(entry.object.indexOfAttribute(MIdentifierCRef(entry.name)), entry.index);
    }
}

// Bound texts differ by attribute and class. On GLToolbarButton, index 1 has maximum "32" while
// index 0 keeps the placeholders. GLGenTexture index 15 has minimum "-1". GLTextBuffer index 16
// has minimum "0", while its index 19 has none.
TEST(GLDrawModelClassesTest, BoundTextsComeFromTheDeclaringClass) {
    const GLToolbarButton button;
    const GLView view;
    const GLTexture texture;
    const GLGenTexture generated;
    const GLVertices vertices;
    const GLWindow window;
    const GLTextBuffer font;
    const struct {
        const MetaObject &object;
        int32_t index;
        const wchar_t *minimum;
        const wchar_t *maximum;
    } cases[] = {
        {button, 1, L"min", L"32"},   {button, 0, L"min", L"max"},   {view, 1, L"0", L"max"},
        {texture, 5, L"0", L"max"},   {texture, 4, L"min", L"max"},  {generated, 15, L"-1", L"max"},
        {generated, 5, L"0", L"max"}, {vertices, 2, L"min", L"max"}, {window, 2, L"0", L"max"},
        {font, 16, L"0", L"max"},     {font, 19, L"min", L"max"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.index);
        // The bounds come back as wide text and are compared through view() with the wide literals
        // in the table.
        EXPECT_EQ(entry.object.getAttributeMin(entry.index).view(), entry.minimum);
        EXPECT_EQ(entry.object.getAttributeMax(entry.index).view(), entry.maximum);
    }
}

// setAttribute converts the value to the attribute's type before it writes. Both Integer -1 and
// the text "255" land in backgroundColor (index 1). A conversion that fails throws and leaves the
// field as it was.
TEST(GLDrawModelClassesTest, SetAttributeConvertsFirstAndWritesOnlyAfterSuccess) {
    GLWindow window;
    window.setAttribute(1, MValue(int32_t{-1}));
    EXPECT_EQ(window.backgroundColor, -1);
    window.setAttribute(1, MValue(L"255"));
    EXPECT_EQ(window.backgroundColor, 255);

    // A Boolean cannot be read from an Integer: the error passes and the field stays.
    try {
        // Index 6 is opaque, a Boolean, as the check below shows. Integer 0 is not accepted as a
        // Boolean, so the call throws badTypeOrBoolean.
        window.setAttribute(6, MValue(int32_t{0}));
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "an Integer was read as a Boolean";
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.code(), MetaStoreException::badTypeOrBoolean);
    }
    // Still the default true: the failed conversion wrote nothing.
    EXPECT_TRUE(window.opaque);

    // Outside the class's indexes nothing is written.
    window.setAttribute(9, MValue(int32_t{7}));
    window.setAttribute(-1, MValue(int32_t{7}));
    EXPECT_EQ(window.backgroundColor, 255);

    // Conversions across types. Integer 42 becomes the text "42" in GLText's text (index 16). A
    // wide string becomes the identifier "needle" in GLDrawArrays's name (index 1). The text "5"
    // becomes the number 5 in primitiveType (index 26).
    GLText text;
    text.setAttribute(16, MValue(int32_t{42}));
    EXPECT_EQ(text.text.view(), L"42");
    GLDrawArrays arrays;
    arrays.setAttribute(1, MValue(L"needle"));
    EXPECT_EQ(arrays.name.view(), "needle");
    // 48 bytes, each 0x01, set into matrix (index 2). sharesPayloadWith checks that the field
    // refers to the same payload as the value passed in.
    const MBytesCRef bytes(std::string(48, '\x01').data(), 48);
    arrays.setAttribute(2, MValue(bytes));
    EXPECT_TRUE(arrays.matrix.sharesPayloadWith(bytes));
    arrays.setAttribute(26, MValue(L"5"));
    EXPECT_EQ(arrays.primitiveType, 5);
}

// clone resets the instance id to 0 but keeps the parent and every attribute value, so it is not
// equals() to its source. duplicate keeps the id as well, so it is. On a viewport, indexes 4 and 7
// hold x and useDepthBuffer, set just above.
TEST(GLDrawModelClassesTest, CloneDropsTheIdAndDuplicateKeepsIt) {
    GLViewport viewport(contextReference, 0x99);
    viewport.x = 12;
    viewport.useDepthBuffer = true;
    const MSimpleSharedPointer<MetaObject> clone = viewport.clone();
    EXPECT_EQ(clone->getReference().instanceId, 0);
    EXPECT_EQ(clone->getPartOf(), contextReference);
    // The clone holds the 12 set into viewport.x above.
    EXPECT_EQ(clone->getAttribute(4), MValue(int32_t{12}));
    EXPECT_EQ(clone->getAttribute(7), MValue(true));
    EXPECT_FALSE(clone->equals(viewport));
    EXPECT_TRUE(viewport.duplicate()->equals(viewport));

    // A light under a GLLighting parent with id 6. Its clone keeps the parent, shares the ambient
    // bytes' payload, and its reference is the bare type because the id is dropped.
    GLLight light(Reference(GLLighting::vocabulary.type, 0x5), 0x6);
    light.ambient = MBytesCRef("0123456789abcdef", 16);
    const MSimpleSharedPointer<MetaObject> lightClone = light.clone();
    // clone returns a MetaObject pointer, so it is cast down to reach the GLLight field ambient.
    const GLLight &copy = static_cast<const GLLight &>(*lightClone);
    EXPECT_EQ(copy.getPartOf(), light.getPartOf());
    EXPECT_TRUE(copy.ambient.sharesPayloadWith(light.ambient));
    EXPECT_EQ(copy.getReference(), GLLight::vocabulary.type);
}

// assign called with a base-class reference copies the parent, the reference and the fields of
// that level only. Through GLCanvas, order, backgroundColor and width come over, while xppi and
// fullscreen keep the target's defaults. Through MetaObject everything is copied, so equals holds
// and xppi is 326.
TEST(GLDrawModelClassesTest, EachLevelsAssignCopiesThatLevelsFields) {
    GLWindow source(contextReference, 0x10);
    source.order = 3;
    source.backgroundColor = 0x112233ff;
    source.width = 320;
    source.height = 480;
    source.xppi = 326.0f;
    source.fullscreen = true;

    GLWindow target(Reference(), 0x20);
    target.assign(static_cast<const GLCanvas &>(source));
    EXPECT_EQ(target.getPartOf(), contextReference);
    // The instance id comes from the source (0x10), replacing the target's 0x20.
    EXPECT_EQ(target.getReference().instanceId, 0x10);
    EXPECT_EQ(target.order, 3);
    EXPECT_EQ(target.backgroundColor, 0x112233ff);
    EXPECT_EQ(target.width, 320);
    EXPECT_EQ(target.xppi, 100.0f);
    EXPECT_FALSE(target.fullscreen);

    GLWindow full;
    full.assign(static_cast<const MetaObject &>(source));
    EXPECT_TRUE(full.equals(source));
    EXPECT_EQ(full.xppi, 326.0f);

    // Assigning an object to itself leaves refresh at -1. Assigning another GLGenTexture through
    // MetaObject then copies all of its fields: refresh returns to that object's default 0, and
    // the width and depthBufferEnabled set on it arrive too.
    GLGenTexture texture;
    texture.refresh = -1;
    texture.assign(texture);
    EXPECT_EQ(texture.refresh, -1);
    GLGenTexture other;
    other.width = 64;
    other.depthBufferEnabled = true;
    texture.assign(static_cast<const MetaObject &>(other));
    EXPECT_EQ(texture.refresh, 0);
    EXPECT_TRUE(texture.depthBufferEnabled);
    EXPECT_EQ(texture.width, 64);
}

// Assigning a GLViewport into a GLWindow copies the parent, the instance id and attributes that
// both classes name, such as width. The reference keeps GLWindow's type, and GLWindow-only fields
// such as xppi keep their values.
TEST(GLDrawModelClassesTest, AssignFromAnotherClassCopiesSharedNamesOnlyAndKeepsTheClass) {
    GLViewport viewport(contextReference, 0x44);
    viewport.width = -20;
    viewport.x = 9;
    GLWindow window;
    window.xppi = 200.0f;
    window.assign(static_cast<const MetaObject &>(viewport));
    EXPECT_EQ(window.getReference(), Reference(GLWindow::vocabulary.type, 0x44));
    EXPECT_EQ(window.getPartOf(), contextReference);
    EXPECT_EQ(window.width, -20);
    EXPECT_EQ(window.xppi, 200.0f);
}

} // namespace
