// An instrument tab shown again and again, as a long session shows it: a tab switch away and
// back, then the settings opened over it and closed, each appearance drawn. What the program
// holds after 30 such rounds (6 under the sanitizers) is what it held after 3: the objects of the
// OpenGL and the sensor store, the GL textures, framebuffers, renderbuffers and buffers of the
// window's context, and (where the process's memory means something: outside the sanitizers, whose
// allocators keep freed memory aside and answer no questions about the heap) the memory in use. For
// each product's instrument and both idioms.
#include "app/instrument/KantrelApplication.h"
#include "app/instrument/ZelvoraApplication.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/gl/SdlGLSetup.h"
#include "tests/app/tabs/SensorTabPictureFixture.h"
#include "tests/support/SanitizedBuild.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/models/GLDrawModelVocabulary.h"
#include "vorlund/models/SensorModelVocabulary.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <malloc.h>
#include <ostream>

namespace {

using platform::DeviceIdiom;
using platform::ui::ViewController;
using vorlund::MApplication;
using vorlund::MApplicationContext;
using vorlund::MSimpleSharedPointer;
using vorlund::Reference;

struct Session {
    const char *name;
    friend void PrintTo(const Session &session, std::ostream *out) { *out << session.name; }
    MApplication *(*makeApplication)(MSimpleSharedPointer<MApplicationContext>, Reference);
    DeviceIdiom idiom;
};

MApplication *magnetometer(MSimpleSharedPointer<MApplicationContext> context, Reference window) {
    return new ZelvoraApplication(context, window);
}
MApplication *acceleration(MSimpleSharedPointer<MApplicationContext> context, Reference window) {
    return new KantrelApplication(context, window);
}

const Session sessions[] = {
    {"MagnetometerPhone", magnetometer, DeviceIdiom::phone},
    {"MagnetometerPad", magnetometer, DeviceIdiom::pad},
    {"AccelerationPhone", acceleration, DeviceIdiom::phone},
    {"AccelerationPad", acceleration, DeviceIdiom::pad},
};

// What the program holds at one moment.
struct Holdings {
    int32_t sceneObjects = 0;
    int32_t sensorObjects = 0;
    int textures = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int buffers = 0;
    long heapKilobytes = 0;
};

std::ostream &operator<<(std::ostream &out, const Holdings &holdings) {
    return out << holdings.sceneObjects << " scene objects, " << holdings.sensorObjects
               << " sensor objects, " << holdings.textures << " textures, " << holdings.framebuffers
               << " framebuffers, " << holdings.renderbuffers << " renderbuffers, "
               << holdings.buffers << " buffers, " << holdings.heapKilobytes << " KB in use";
}

// The objects below the parent (a model: every object of the store), at every depth.
int32_t objectsBelow(vorlund::MetaObjectStore &store, const Reference &parent) {
    int32_t found = 0;
    const vorlund::MetaObjectList children =
        store.query(parent, Reference(), true, vorlund::constants::matchAllCriterion, 0, -1, {});
    for (const auto &child : *children) {
        found += 1 + objectsBelow(store, child->getReference());
    }
    return found;
}

// The names of live GL objects of one kind, probed up to a name the context has not reached:
// names are handed out counting up, and a deleted one is no longer an object.
int liveNames(GLboolean (*isObject)(GLuint)) {
    constexpr GLuint probedNames = 20000;
    int live = 0;
    for (GLuint name = 1; name < probedNames; ++name) {
        live += isObject(name) == GL_TRUE ? 1 : 0;
    }
    return live;
}

// The memory the process's allocator has handed out and not got back, the GL library's textures
// included. Not the resident size: freed memory that the allocator keeps for later stays
// resident, by megabytes at a time, without being held by anything.
long heapKilobytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

// Memory 27 rounds may still take for good: far below one scene's (several megabytes).
constexpr long toleratedGrowthKilobytes = 1024;

// The rounds after which the holdings are compared with those after the first three. Under the
// sanitizers, which draw a round several times slower and whose memory is not compared, three
// more rounds already show any object that an appearance leaves behind.
constexpr int laterRounds = testsupport::sanitizedBuild ? 6 : 30;

class InstrumentTabAppearancesTest : public tabstest::SensorTabPictureFixture,
                                     public testing::WithParamInterface<Session> {
protected:
    InstrumentTabAppearancesTest() {
        platform::setDeviceIdiom(GetParam().idiom);
        auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
        allocator->setApplicationCreator(
            [make = GetParam().makeApplication](MSimpleSharedPointer<MApplicationContext> context,
                                                Reference sceneWindow, platform::ui::View *) {
                return make(context, sceneWindow);
            });
        tab->setTabViewAllocator(allocator);
    }
    ~InstrumentTabAppearancesTest() override { platform::setDeviceIdiom(DeviceIdiom::phone); }

    // The instrument tab beside a second one, shown and drawn.
    void showTabs() {
        showTab();
        tabs->setViewControllers({navigation, other});
        tabs->setSelectedIndex(0);
        appeared();
    }
    // Away to the other tab and back, then the settings over the tab and closed again: the way
    // out needs no frame, the tab goes at once.
    void round() {
        tabs->setSelectedIndex(1);
        advance(0.1);
        tabs->setSelectedIndex(0);
        appeared();
        navigation->presentViewController(std::make_shared<platform::ui::NavigationController>(
                                              std::make_shared<ViewController>()),
                                          ViewController::PresentationStyle::fullScreen, false);
        advance(0.1);
        navigation->dismissViewController(false);
        appeared();
    }
    // Lets the instrument lay out and draw, so that its textures are made.
    void appeared() {
        advance(0.1);
        frame();
    }

    Holdings holdings() {
        Holdings now;
        now.sceneObjects = objectsBelow(gl.store(), vorlund::GLDrawModelVocabulary::GLData::model);
        now.sensorObjects =
            objectsBelow(*store, vorlund::SensorModelVocabulary::SensorInput::model);
        EXPECT_TRUE(window.surface()->makeCurrent());
        now.textures = liveNames(glIsTexture);
        now.buffers = liveNames(glIsBuffer);
        const auto isFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFEROESPROC>(
            platform::sdlgl::procAddress("glIsFramebufferOES"));
        const auto isRenderbuffer = reinterpret_cast<PFNGLISRENDERBUFFEROESPROC>(
            platform::sdlgl::procAddress("glIsRenderbufferOES"));
        if (isFramebuffer != nullptr && isRenderbuffer != nullptr) {
            now.framebuffers = liveNames(isFramebuffer);
            now.renderbuffers = liveNames(isRenderbuffer);
        }
        now.heapKilobytes = heapKilobytes();
        return now;
    }

    std::shared_ptr<platform::ui::NavigationController> other =
        std::make_shared<platform::ui::NavigationController>(std::make_shared<ViewController>());
};

TEST_P(InstrumentTabAppearancesTest, LaterRoundsHoldWhatThreeHold) {
    if (testsupport::sanitizedBuild && GetParam().idiom == DeviceIdiom::pad) {
        // The pad's scene differs from the phone's in its pictures' sizes, which only the
        // memory in use, not compared there, would show.
        GTEST_SKIP() << "the phone's rows cover the counts under the sanitizers";
    }
    ASSERT_NE(window.surface(), nullptr);
    showTabs();
    for (int done = 0; done < 3; ++done) {
        round();
    }
    const Holdings afterThree = holdings();
    ASSERT_GT(afterThree.textures, 0) << "the instrument was drawn";
    for (int done = 3; done < laterRounds; ++done) {
        round();
    }
    const Holdings later = holdings();
    SCOPED_TRACE(testing::Message() << "after 3 rounds: " << afterThree << "\nafter " << laterRounds
                                    << " rounds: " << later);
    EXPECT_EQ(later.sceneObjects, afterThree.sceneObjects);
    EXPECT_EQ(later.sensorObjects, afterThree.sensorObjects);
    EXPECT_EQ(later.textures, afterThree.textures);
    EXPECT_EQ(later.framebuffers, afterThree.framebuffers);
    EXPECT_EQ(later.renderbuffers, afterThree.renderbuffers);
    EXPECT_EQ(later.buffers, afterThree.buffers);
    if (!testsupport::sanitizedBuild) {
        EXPECT_LT(later.heapKilobytes - afterThree.heapKilobytes, toleratedGrowthKilobytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, InstrumentTabAppearancesTest, testing::ValuesIn(sessions),
                         [](const testing::TestParamInfo<Session> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
