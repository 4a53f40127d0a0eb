// The bundle's skins and fonts, read into a drawing store the way the applications and the sensor
// visualiser read them (fonts and the context skin under the GLContext, the container skin under
// the instrument viewport, the head-up skin under the head-up viewport): every object the code
// looks up is there with its class, every link leads to an object of the linked class, the
// shared data lie under the GLContext, the pieces lie where the visualiser's hot areas and needle
// are, and every texture's picture loads in its pixel format on a phone and on a tablet.
#include "tests/support/BundleDocuments.h"

#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/image/PngFile.h"
#include "tests/bundles/common/BundleTestPaths.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

using bundletest::bundle;
using bundletest::id;

namespace vocabulary = vorlund::GLDrawModelVocabulary;

constexpr MUniqueId hudViewportId = static_cast<MUniqueId>(0xa2be4fdc4be33acaull);
// The instrument viewport's size and the aspect its view keeps (364 / 320).
constexpr int instrumentWidth = 320;
constexpr int instrumentHeight = 364;
constexpr float instrumentAspect = 1.1375f;

// A hot area of the visualiser, in fractions of its viewport from the top-left corner.
struct Area {
    float x, y, width, height;
};
constexpr Area subModeArea{0.14f, 0.77f, 0.13f, 0.12f};
constexpr Area modeArea{0.72f, 0.77f, 0.12f, 0.12f};
constexpr Area holdArea{0.30f, 0.90f, 0.15f, 0.12f};

class SkinDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Reference window = scene.add<GLWindow>(scene.contextReference).getReference();
        GLViewport hud(window, hudViewportId);
        hud.width = 320;
        hud.height = 20;
        scene.store->put(hud);
        hudViewport = hud.getReference();
        instrumentViewport = scene
                                 .add<GLViewport>(window,
                                                  [](GLViewport &viewport) {
                                                      viewport.width = instrumentWidth;
                                                      viewport.height = instrumentHeight;
                                                  })
                                 .getReference();
        for (const char *font : {"zelvora_font.xml", "DialogFont20.xml"}) {
            testsupport::readDocument(scene, bundle / font, scene.contextReference);
        }
        testsupport::readDocument(scene, bundle / "skin_sensor_context.xml",
                                  scene.contextReference);
        testsupport::readDocument(scene, bundle / "skin_sensor_container.xml", instrumentViewport);
        testsupport::readDocument(scene, bundle / "skin_hud_container.xml", hudViewport);
    }

    // Every stored object of the GLDrawModel, each once.
    std::vector<MSimpleSharedPointer<MetaObject>> everything() {
        std::vector<MSimpleSharedPointer<MetaObject>> objects;
        for (const ClassVocabulary *type : vocabulary::modelVocabulary.classes) {
            const MetaObjectList found = scene.store->query(Reference(), type->type, false,
                                                            MCriterionTrue(), 0, -1, MStringCRef());
            for (const MSimpleSharedPointer<MetaObject> &object : *found) {
                // A query of a class may answer objects of its subclasses too.
                if (object->getType().type == type->className) {
                    objects.push_back(object);
                }
            }
        }
        return objects;
    }

    MSimpleSharedPointer<MetaObject> lookUp(const Reference &classType, MUniqueId instance) {
        return scene.store->get(Reference(classType, instance));
    }

    // The rectangle a quad component covers, in fractions of the instrument viewport.
    Area coveredArea(MUniqueId component) {
        const auto drawArrays =
            scene.get<GLDrawArrays>(Reference(GLDrawArrays::vocabulary.type, component));
        const auto vertices = scene.get<GLVertices>(drawArrays.vertices);
        const std::vector<float> numbers = testsupport::floatsOf(vertices.data);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (std::size_t vertex = 0; vertex + 2 < numbers.size(); vertex += 3) {
            left = std::min(left, numbers[vertex]);
            right = std::max(right, numbers[vertex]);
            top = std::min(top, numbers[vertex + 1]);
            bottom = std::max(bottom, numbers[vertex + 1]);
        }
        return {(drawArrays.tx + left), (drawArrays.ty + top) / instrumentAspect, right - left,
                (bottom - top) / instrumentAspect};
    }

    testsupport::SceneStore scene;
    Reference hudViewport;
    Reference instrumentViewport;
};

TEST_F(SkinDocumentsTest, EveryObjectTheCodeLooksUpIsThereWithItsClass) {
    const struct {
        unsigned long long id;
        const ClassVocabulary &type;
    } expected[] = {
        {0x887d8a2c677f6eee, GLTextBuffer::vocabulary}, // read-out font
        {0xea8918c7e8db2fba, GLTextBuffer::vocabulary}, // hint font
        {0xe4a1408a2324bc56, GLContainer::vocabulary},  // hint group
        {0xa4d911f3c11c306c, GLText::vocabulary},       // hint text
        {0xfa6436eafa39ff8b, GLTexture::vocabulary},    // context-skin marker, the sheet
        {0xfa7bd40b9b4c8d92, GLTexture::vocabulary},    // field unit
        {0xccea9b7d5c3e7f00, GLTexture::vocabulary},    // angle unit
        {0xd881d71678031fc0, GLTexture::vocabulary},    // acceleration unit
        {0xa2e192db25a92f7d, GLTexture::vocabulary},    // hold on
        {0xd85de4d605ae577e, GLTexture::vocabulary},    // hold off
        {0xe0a0579b0acb0dd1, GLTexture::vocabulary},    // background
        {0xaac895a872abbcd7, GLText::vocabulary},       // read-out
        {0x98b37fb93853a441, GLDrawArrays::vocabulary}, // z hud
        {0x9c649b52192f98af, GLDrawArrays::vocabulary}, // xy hud
        {0xd27d1aa1b39b8e2b, GLDrawArrays::vocabulary}, // north hud
        {0xc4497a01ce6ab9af, GLDrawArrays::vocabulary}, // unit icon
        {0xfe8df22d9ef9fa82, GLDrawArrays::vocabulary}, // hold icon
        {0x84d7a47725da3014, GLDrawArrays::vocabulary}, // sub-mode highlight
        {0xb81c2903db844d87, GLDrawArrays::vocabulary}, // mode highlight
    };
    for (const auto &object : expected) {
        SCOPED_TRACE(::testing::Message() << std::hex << object.id);
        const MSimpleSharedPointer<MetaObject> found = lookUp(object.type.type, id(object.id));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->getType().type, object.type.className);
    }
    // The instrument's parts are inside the instrument viewport's view, the hint inside the
    // head-up viewport's.
    const auto readout =
        scene.get<GLText>(Reference(GLText::vocabulary.type, id(0xaac895a872abbcd7)));
    EXPECT_EQ(scene.get<GLView>(readout.getPartOf()).getPartOf(), instrumentViewport);
    const auto hintGroup =
        scene.get<GLContainer>(Reference(GLContainer::vocabulary.type, id(0xe4a1408a2324bc56)));
    EXPECT_EQ(scene.get<GLView>(hintGroup.getPartOf()).getPartOf(), hudViewport);
}

TEST_F(SkinDocumentsTest, BothFontsAreWellFormedOverTheirAtlases) {
    for (unsigned long long font : {0x887d8a2c677f6eeeull, 0xea8918c7e8db2fbaull}) {
        SCOPED_TRACE(::testing::Message() << std::hex << font);
        const testsupport::LoadedFont loaded = testsupport::loadedFont(scene, id(font));
        const auto atlas = platform::PngFile::read((bundle / loaded.buffer.url.toUtf8()).string());
        ASSERT_TRUE(atlas) << atlas.error();
        EXPECT_TRUE(
            testsupport::isWellFormedFont(loaded, atlas.value().width(), atlas.value().height()));
        EXPECT_EQ(loaded.buffer.lineHeight, 1.0f);
        EXPECT_EQ(loaded.buffer.spacing, 0.0f);
    }
}

TEST_F(SkinDocumentsTest, EveryLinkLeadsToAStoredObjectOfTheLinkedClass) {
    const std::map<std::string, const ClassVocabulary *> linkedClasses = {
        {"textBuffer", &GLTextBuffer::vocabulary},
        {"texture", &GLTexture::vocabulary},
        {"vertices", &GLVertices::vocabulary},
        {"texCoords", &GLTexCoords::vocabulary},
    };
    int links = 0;
    for (const MSimpleSharedPointer<MetaObject> &object : everything()) {
        for (const auto &[name, linked] : linkedClasses) {
            const int32_t index = object->indexOfAttribute(MIdentifierCRef(name));
            if (index < 0) {
                continue;
            }
            const Reference target = object->getAttribute(index).getReference();
            SCOPED_TRACE(object->getReference().toString().toUtf8() + " " + name);
            // Texts and primitives draw nothing without these; every object of the skins has
            // them.
            ASSERT_FALSE(target.isNone());
            const MSimpleSharedPointer<MetaObject> found = scene.store->get(target);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->getType().type, linked->className);
            ++links;
        }
        // A primitive draws `count` vertices from `first`: its data must hold them.
        if (object->getType().type == GLDrawArrays::vocabulary.className) {
            const auto primitive = scene.get<GLDrawArrays>(object->getReference());
            const std::size_t drawn = static_cast<std::size_t>(primitive.first + primitive.count);
            EXPECT_EQ(primitive.count, 4);
            EXPECT_GE(scene.get<GLVertices>(primitive.vertices).data.size(), drawn * 12);
            EXPECT_GE(scene.get<GLTexCoords>(primitive.texCoords).data.size(), drawn * 8);
        }
    }
    EXPECT_GT(links, 0);
}

TEST_F(SkinDocumentsTest, SharedDataLieUnderTheContext) {
    const MIdentifierCRef *dataClasses[] = {
        &GLVertices::vocabulary.className, &GLTexCoords::vocabulary.className,
        &GLTexture::vocabulary.className,  &GLTextBuffer::vocabulary.className,
        &vocabulary::GLNormals::className, &vocabulary::GLColors::className,
        &vocabulary::GLIndices::className, &vocabulary::GLGenTexture::className,
    };
    for (const MSimpleSharedPointer<MetaObject> &object : everything()) {
        const bool isData = std::any_of(
            std::begin(dataClasses), std::end(dataClasses),
            [&](const MIdentifierCRef *name) { return object->getType().type == *name; });
        if (isData) {
            EXPECT_EQ(object->getPartOf(), scene.contextReference)
                << object->getReference().toString().toUtf8();
        }
    }
}

TEST_F(SkinDocumentsTest, ButtonsAndDisplaysLieWhereTheVisualiserLooks) {
    // The view keeps circles round: one unit is the viewport's width both ways.
    const auto view = scene.get<GLView>(
        scene.get<GLText>(Reference(GLText::vocabulary.type, id(0xaac895a872abbcd7))).getPartOf());
    EXPECT_EQ(view.left, 0.0f);
    EXPECT_EQ(view.right, 1.0f);
    EXPECT_EQ(view.top, 0.0f);
    EXPECT_FLOAT_EQ(view.bottom, static_cast<float>(instrumentHeight) / instrumentWidth);

    constexpr float tolerance = 1e-5f;
    const struct {
        const char *what;
        unsigned long long id;
        Area area;
    } placed[] = {
        {"sub-mode highlight", 0x84d7a47725da3014, subModeArea},
        {"mode highlight", 0xb81c2903db844d87, modeArea},
        {"sub-mode button face", 0x57d6d35d76f3bd91, subModeArea},
        {"mode button face", 0x98f5204596a06feb, modeArea},
    };
    for (const auto &piece : placed) {
        SCOPED_TRACE(piece.what);
        const Area covered = coveredArea(id(piece.id));
        EXPECT_NEAR(covered.x, piece.area.x, tolerance);
        EXPECT_NEAR(covered.y, piece.area.y, tolerance);
        EXPECT_NEAR(covered.width, piece.area.width, tolerance);
        EXPECT_NEAR(covered.height, piece.area.height, tolerance);
    }
    // The hold icon is centred on the hold area (which reaches past the viewport's bottom).
    const Area hold = coveredArea(id(0xfe8df22d9ef9fa82));
    EXPECT_NEAR(hold.x + hold.width / 2, holdArea.x + holdArea.width / 2, tolerance);
    EXPECT_NEAR(hold.y + hold.height / 2, holdArea.y + holdArea.height / 2, tolerance);
    EXPECT_LE(hold.y + hold.height, 1.0f);

    // The head-up displays turn about z around the needle viewport's centre (x 0.5, y 0.4), start
    // hidden, and so do the highlights and the hint.
    for (unsigned long long hud :
         {0x98b37fb93853a441ull, 0x9c649b52192f98afull, 0xd27d1aa1b39b8e2bull}) {
        SCOPED_TRACE(::testing::Message() << std::hex << hud);
        const auto display =
            scene.get<GLDrawArrays>(Reference(GLDrawArrays::vocabulary.type, id(hud)));
        const Area covered = coveredArea(id(hud));
        EXPECT_NEAR(covered.x + covered.width / 2, 0.5f, tolerance);
        EXPECT_NEAR(covered.y + covered.height / 2, 0.4f, tolerance);
        EXPECT_NEAR(display.tx, 0.5f, tolerance);
        EXPECT_NEAR(display.ty, 0.4f * instrumentAspect, tolerance);
        EXPECT_EQ(display.rotAxisX, 0.0f);
        EXPECT_EQ(display.rotAxisY, 0.0f);
        EXPECT_EQ(display.rotAxisZ, 1.0f);
        EXPECT_EQ(display.color, 0);
    }
    for (unsigned long long hidden : {0x84d7a47725da3014ull, 0xb81c2903db844d87ull}) {
        EXPECT_EQ(
            scene.get<GLDrawArrays>(Reference(GLDrawArrays::vocabulary.type, id(hidden))).color, 0);
    }
    EXPECT_EQ(
        scene.get<GLContainer>(Reference(GLContainer::vocabulary.type, id(0xe4a1408a2324bc56)))
            .color,
        0);
    // The icons start as the field unit and hold off.
    const auto textureOf = [&](unsigned long long icon) {
        return scene.get<GLDrawArrays>(Reference(GLDrawArrays::vocabulary.type, id(icon)))
            .texture.instanceId;
    };
    EXPECT_EQ(textureOf(0xc4497a01ce6ab9af), id(0xfa7bd40b9b4c8d92));
    EXPECT_EQ(textureOf(0xfe8df22d9ef9fa82), id(0xd85de4d605ae577e));
}

TEST_F(SkinDocumentsTest, HintTextHasTheApplicationsScaleOnAStripOf320Points) {
    // The application's x scale for a density of 163 pixels per inch and a 320-pixel strip:
    // yppi * 6400 in single precision, then * 20 / 30 / 163 / width in double precision.
    const double applicationScale = static_cast<double>(163.0f * 6400.0f) * 20 / 30 / 163 / 320;
    const auto hint = scene.get<GLText>(Reference(GLText::vocabulary.type, id(0xa4d911f3c11c306c)));
    EXPECT_NEAR(hint.sy, applicationScale, 0.01);
    EXPECT_NEAR(hint.sx, applicationScale, 0.01);
    EXPECT_EQ(hint.textBuffer.instanceId, id(0xea8918c7e8db2fba));
    EXPECT_EQ(hint.hAlign, 0);
    EXPECT_EQ(hint.color, -1);
    // The strip's view: 320 x 20 units around its middle, y downward.
    const auto view = scene.get<GLView>(
        scene.get<GLContainer>(Reference(GLContainer::vocabulary.type, id(0xe4a1408a2324bc56)))
            .getPartOf());
    EXPECT_EQ(view.right - view.left, 320.0f);
    EXPECT_EQ(view.bottom - view.top, 20.0f);
    EXPECT_EQ(view.left + view.right, 0.0f);
}

// Sets the platform's idiom for one scope and puts the phone back.
class ScopedIdiom {
public:
    explicit ScopedIdiom(platform::DeviceIdiom idiom) { platform::setDeviceIdiom(idiom); }
    ~ScopedIdiom() { platform::setDeviceIdiom(platform::DeviceIdiom::phone); }
    ScopedIdiom(const ScopedIdiom &) = delete;
    ScopedIdiom &operator=(const ScopedIdiom &) = delete;
};

TEST_F(SkinDocumentsTest, EveryTexturePictureLoadsInItsPixelFormatOnPhoneAndTablet) {
    platform::Bundle::setMainDirectory(bundle);
    const int bytesPerPixel[] = {4, 2, 1, 1};
    int textures = 0;
    for (const MSimpleSharedPointer<MetaObject> &object : everything()) {
        const MIdentifierCRef &type = object->getType().type;
        if (type != GLTexture::vocabulary.className && type != GLTextBuffer::vocabulary.className) {
            continue;
        }
        const int32_t pixelFormat = object
                                        ->getAttribute(object->indexOfAttribute(
                                            vocabulary::GLTexture::pixelFormatAttribute))
                                        .getInteger();
        const MStringCRef name =
            object->getAttribute(object->indexOfAttribute(vocabulary::GLData::urlAttribute))
                .toString();
        const std::string url = name.toUtf8();
        SCOPED_TRACE(url);
        ASSERT_GE(pixelFormat, 0);
        ASSERT_LE(pixelFormat, 3);
        struct Loaded {
            MBytesCRef bytes;
            int32_t width = 0;
            int32_t height = 0;
        } phone, pad;
        phone.bytes = IPhoneApplicationContext().loadImage(pixelFormat, name, phone.width,
                                                           phone.height, 1, 1);
        {
            ScopedIdiom tablet(platform::DeviceIdiom::pad);
            pad.bytes = IPhoneApplicationContext().loadImage(pixelFormat, name, pad.width,
                                                             pad.height, 1, 1);
        }
        for (const Loaded *loaded : {&phone, &pad}) {
            ASSERT_GT(loaded->width, 0);
            ASSERT_GT(loaded->height, 0);
            EXPECT_EQ(loaded->bytes.size(), static_cast<std::size_t>(loaded->width) *
                                                loaded->height * bytesPerPixel[pixelFormat]);
        }
        // A picture drawn in pieces by texture coordinates has its tablet twin at twice the size
        // (the same coordinates hold); the fonts and the background have none or their own.
        std::string padName = url;
        padName.insert(url.size() - 4, "-pad");
        if (std::filesystem::exists(bundle / padName) && url != "skin_background.png") {
            EXPECT_EQ(pad.width, 2 * phone.width);
            EXPECT_EQ(pad.height, 2 * phone.height);
        } else if (!std::filesystem::exists(bundle / padName)) {
            EXPECT_EQ(pad.width, phone.width);
        }
        ++textures;
    }
    EXPECT_EQ(textures, 9); // seven textures and two fonts
}

} // namespace
