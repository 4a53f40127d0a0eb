// The scene window's OpenGL view in an offscreen window: frames that show the renderer's
// picture, the size written into the window (once per change), the centred drawing offset, the
// trip to the background and back, a view without context, touches turned into the listeners'
// records, the viewport hit test, the toolbar, and a writer thread at 1 kHz beside the frames.
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDriver.h"

#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/NativeGLSurface.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Label.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDevice.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewImpl.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbar.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbarHost.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include "tests/support/RealWindowChild.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/SceneDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::Touch;
using platform::ui::Window;

namespace {

const std::filesystem::path rendererGoldenFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/vorlund/framework/opengl/golden";

constexpr uint32_t windowBlue = 0x203060ff;
constexpr uint32_t red = 0xc03020ff;

// Every change of the window object as "<width>x<height>".
class SizeRecorder : public MGLUpdateListener {
public:
    void objectChanged(OpenGLDevice &, const MetaObject &newObject, const MetaObject &) override {
        const auto &window = dynamic_cast<const GLWindow &>(newObject);
        sizes.push_back(std::to_string(window.width) + "x" + std::to_string(window.height));
    }
    void objectRemoved(OpenGLDevice &, const MetaObject &) override {}
    std::vector<std::string> sizes;
};

// Every touch event as "<type> n=<count>" and per record " <id>:(<x>,<y> was <x>,<y>)".
class TouchRecorder : public MMultiTouchInputListener {
public:
    void multiTouchEvent(const MetaObject &, const MSimpleVector<MPosInput> &touches,
                         const int32_t &eventType, const int32_t &touchCount) override {
        std::ostringstream line;
        line << eventType << " n=" << touchCount;
        for (const MPosInput &touch : touches) {
            line << ' ' << touch.touchId << ":(" << touch.x << ',' << touch.y << " was "
                 << touch.previousX << ',' << touch.previousY << ')';
        }
        events.push_back(line.str());
    }
    std::vector<std::string> events;
};

class IPhoneOpenGLDriverTest : public ::testing::Test {
protected:
    // An offscreen window of the size in points at the scale, with a host view filling it.
    void openWindow(Size size = {160, 120}, double scale = 1) {
        auto surface = platform::OffscreenGLSurface::open(static_cast<int>(size.width * scale),
                                                          static_cast<int>(size.height * scale));
        ASSERT_TRUE(surface) << surface.error();
        placeWindow(std::move(surface).value(), size, scale);
    }
    // The same on the surface given (none: a window that is never drawn).
    void placeWindow(std::unique_ptr<platform::GLSurface> surface, Size size, double scale) {
        window = std::make_unique<Window>(size, scale, std::move(surface));
        host = OpenGLHostViewImpl::create(window->rootView()->bounds(), center);
        host->setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
        window->rootView()->addSubview(host);
    }
    // A controller of the window that counts its drawn frames.
    MSimpleSharedPointer<testsupport::CountingController> countFrames(const Reference &glWindow) {
        const MSimpleSharedPointer<testsupport::CountingController> frames(
            new testsupport::CountingController);
        device.addAnimationController(glWindow, frames);
        return frames;
    }
    // A GLWindow added with the host's handle: the device makes and starts its view.
    Reference addWindow(uint32_t background = windowBlue) {
        MSimpleSharedPointer<Context> attributes(new Context());
        host->registration().putInto(*attributes);
        return scene
            .add<GLWindow>(
                scene.contextReference, [&](GLWindow &w) { w.backgroundColor = background; },
                attributes)
            .getReference();
    }
    // A window showing the scene of the renderer's reference picture, "viewports.png".
    void openReferenceScene() {
        openWindow();
        device.setDepthBufferEnabled(true);
        const Reference glWindow = addWindow();
        const Reference outer = scene.addViewport(glWindow, 10, 10, 60, 40, red);
        scene.addViewport(outer, 5, 5, 20, 10, 0x30c040ff);
        scene.addViewport(glWindow, 80, 60, -90, 0, 0xe0c020ff);
        scene.addViewport(glWindow, 100, 10, 40, 30, 0xffffff00);
    }
    IPhoneOpenGLDriver &view() {
        return dynamic_cast<IPhoneOpenGLDriver &>(*device.getViews().back());
    }
    RgbaImage renderFrame() {
        window->renderFrame(time += 1.0 / 60);
        auto pixels = window->surface()->readPixels();
        EXPECT_TRUE(pixels) << pixels.error();
        return pixels ? std::move(pixels).value() : RgbaImage();
    }
    void touch(Touch::Phase phase, std::vector<Window::TouchInput> inputs) {
        window->handleTouches(phase, inputs, time += 0.01);
    }

    platform::NotificationCenterImpl center;
    platform::ApplicationState application{center};
    testsupport::SceneStore scene;
    IPhoneOpenGLDevice device{
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext)};
    testsupport::EnabledDevice enabled{device, scene};
    std::unique_ptr<Window> window;
    std::shared_ptr<OpenGLHostViewImpl> host;
    double time = 0;
};

TEST_F(IPhoneOpenGLDriverTest, EveryFrameShowsTheRenderersPictureOfTheWindow) {
    openReferenceScene();
    ASSERT_TRUE(view().isFrameLoopRunning());

    for (int frame = 0; frame < 3; ++frame) {
        const RgbaImage picture = renderFrame();
        ASSERT_TRUE(testsupport::matchesReference(picture, rendererGoldenFolder, "viewports.png"))
            << "frame " << frame;
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(69, 49), testsupport::pixelOf(red));
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(70, 30), testsupport::pixelOf(windowBlue));
    }
    EXPECT_EQ(view().backingWidth(), 160);
    EXPECT_EQ(view().backingHeight(), 120);
}

// The compositor's pass shows the renderer's picture as it is: the composited frame of the
// reference scene equals, pixel for pixel, what the renderer left in the view's own framebuffer,
// and a label drawn above a corner of it changes nothing outside the label.
TEST_F(IPhoneOpenGLDriverTest, TheComposedFrameIsTheRenderersPicturePixelForPixel) {
    openReferenceScene();
    const RgbaImage composed = renderFrame();
    ASSERT_TRUE(view().makeContextCurrent());
    view().bindFramebuffer();
    const auto drawn = platform::FramebufferTarget::readBoundFramebuffer(160, 120);
    ASSERT_TRUE(drawn) << drawn.error();
    ASSERT_TRUE(
        testsupport::matchesReference(drawn.value(), rendererGoldenFolder, "viewports.png"));
    auto differences = [&](const RgbaImage &frame, const Rect &except) {
        int count = 0;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) {
                const bool excepted =
                    x >= except.origin.x && x < except.origin.x + except.size.width &&
                    y >= except.origin.y && y < except.origin.y + except.size.height;
                count += !excepted && !(frame.pixel(x, y) == drawn.value().pixel(x, y));
            }
        }
        return count;
    };
    EXPECT_EQ(differences(composed, {}), 0);

    const Rect corner{{100, 80}, {60, 40}};
    auto label = std::make_shared<platform::ui::Label>(corner);
    label->setBackgroundColour(platform::ui::Colour{1, 1, 1, 1});
    label->setText("Hold");
    window->rootView()->addSubview(label);
    const RgbaImage labelled = renderFrame();
    EXPECT_EQ(differences(labelled, corner), 0);
    EXPECT_EQ(labelled.pixel(101, 81), (RgbaImage::Pixel{255, 255, 255, 255}));
}

TEST_F(IPhoneOpenGLDriverTest, TheWindowHearsOfItsPixelSizeOncePerChange) {
    struct Case {
        Size points;
        double scale;
        Size resized;
        std::vector<std::string> sizes;
    } const cases[] = {
        {{160, 120}, 1, {200, 150}, {"160x120", "200x150"}},
        {{320, 480}, 2, {480, 320}, {"640x960", "960x640"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.sizes.front());
        openWindow(test.points, test.scale);
        const Reference glWindow = addWindow();
        const MSimpleSharedPointer<SizeRecorder> recorder(new SizeRecorder);
        device.addUpdateListener(glWindow, recorder);

        // The first frame writes the size; frames at that size write nothing new.
        for (int frame = 0; frame < 3; ++frame) {
            renderFrame();
        }
        EXPECT_EQ(recorder->sizes, std::vector<std::string>{test.sizes[0]});

        // A resize: one notification, from the layout before the frame, and a framebuffer of
        // the new size.
        window->setSize(test.resized);
        renderFrame();
        renderFrame();
        EXPECT_EQ(recorder->sizes, test.sizes);
        EXPECT_EQ(view().backingWidth(), static_cast<int>(test.resized.width * test.scale));
        EXPECT_EQ(view().framebufferHeight(), static_cast<int>(test.resized.height * test.scale));
        EXPECT_EQ(view().contextMetaData().scaleFactor.x, test.scale);
        window.reset();
    }
}

TEST_F(IPhoneOpenGLDriverTest, APictureSmallerThanTheBackingStoreFitsItsContentMode) {
    // An animated resize on its way: the window shows 80 x 60 points while the backing store
    // is still 160 x 120 pixels. Centred, the drawing moves by (40, -30) and the layer is shown
    // centred at its own size; scaled to fill, the viewports are scaled by 2 and the layer
    // stretched over the frame. Either way the viewport shows at the window's top left.
    const struct Case {
        platform::ui::ContentMode mode;
        float viewportScale;
    } cases[] = {{platform::ui::ContentMode::centre, 1},
                 {platform::ui::ContentMode::scaleToFill, 2}};
    for (const Case &test : cases) {
        SCOPED_TRACE(static_cast<int>(test.mode));
        openWindow();
        const Reference glWindow = addWindow();
        scene.addViewport(glWindow, 0, 0, 20, 20, red);
        renderFrame();
        view().setContentMode(test.mode);
        view().setPresentedFrame(Rect{{0, 0}, {80, 60}});
        const RgbaImage picture = renderFrame();
        EXPECT_EQ(scene.get<GLWindow>(glWindow).width, 80);
        EXPECT_EQ(scene.get<GLWindow>(glWindow).height, 60);
        EXPECT_EQ(view().contextMetaData().viewportScaleFactor.x, test.viewportScale);
        EXPECT_EQ(view().contextMetaData().viewportScaleFactor.y, test.viewportScale);
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(1, 1), testsupport::pixelOf(red));
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(18, 18), testsupport::pixelOf(red));
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(22, 22), testsupport::pixelOf(windowBlue));
        window.reset();
    }
}

TEST_F(IPhoneOpenGLDriverTest, TheLayerCoversWhatIsBelowOnlyForAnOpaqueWindow) {
    const struct Case {
        bool opaque;
        RgbaImage::Pixel shown;
    } cases[] = {
        // The window's transparent background counts as black.
        {true, {0, 0, 0, 255}},
        {false, {0, 255, 0, 255}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.opaque);
        openWindow();
        window->rootView()->setBackgroundColour(platform::ui::Colour{0, 1, 0, 1});
        const Reference glWindow = addWindow(0x00000000);
        scene.change<GLWindow>(glWindow, [&](GLWindow &w) { w.opaque = test.opaque; });
        const RgbaImage picture = renderFrame();
        EXPECT_EQ(view().isLayerOpaque(), test.opaque);
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(80, 60), test.shown);
        window.reset();
    }
}

TEST_F(IPhoneOpenGLDriverTest, BackgroundStopsTheLoopAndForegroundBringsANewFramebuffer) {
    openWindow();
    const Reference glWindow = addWindow();
    const auto frames = countFrames(glWindow);
    renderFrame();
    ASSERT_EQ(frames->steps, 1);

    application.enterBackground();
    EXPECT_FALSE(view().isFrameLoopRunning());
    EXPECT_FALSE(view().hasFramebuffer());
    renderFrame();
    EXPECT_EQ(frames->steps, 1) << "nothing is drawn in the background";

    application.enterForeground();
    EXPECT_TRUE(view().isFrameLoopRunning());
    EXPECT_TRUE(view().hasFramebuffer());
    EXPECT_EQ(view().framebufferWidth(), 160);
    EXPECT_EQ(view().framebufferHeight(), 120);
    renderFrame();
    EXPECT_EQ(frames->steps, 2);

    // A presentation that fails (the framebuffer went away) stops the loop until the next
    // return to the foreground.
    view().GLView::destroyFramebuffer();
    renderFrame();
    EXPECT_FALSE(view().isFrameLoopRunning());
    application.enterBackground();
    application.enterForeground();
    EXPECT_TRUE(view().isFrameLoopRunning());
}

TEST_F(IPhoneOpenGLDriverTest, AViewWithoutContextLogsAndStartsNoFrameLoop) {
    std::vector<std::string> errors;
    const platform::LogObserver former =
        platform::setLogObserver([&](platform::LogLevel level, const std::string &line) {
            if (level == platform::LogLevel::error) {
                errors.push_back(line);
            }
        });
    // A window that is never drawn has no surface, so no context.
    placeWindow(nullptr, {160, 120}, 2);
    addWindow();
    application.enterBackground();
    application.enterForeground();
    platform::setLogObserver(former);

    EXPECT_FALSE(view().hasContext());
    EXPECT_FALSE(view().isFrameLoopRunning());
    EXPECT_FALSE(window->hasRunningDisplayLink());
    EXPECT_EQ(view().contentScaleFactor(), 1) << "a failed set-up changes nothing further";
    EXPECT_FALSE(view().isMultipleTouchEnabled());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("frame loop does not start"), std::string::npos);
}

TEST_F(IPhoneOpenGLDriverTest, TouchesBecomeRecordsInWindowPixelsWithLastingIdentifiers) {
    openWindow({160, 120}, 2);
    const Reference glWindow = addWindow();
    const MSimpleSharedPointer<TouchRecorder> recorder(new TouchRecorder);
    device.addMultiTouchInputListener(glWindow, recorder);
    using Phase = Touch::Phase;
    const struct Step {
        Phase phase;
        std::vector<Window::TouchInput> inputs;
        std::vector<std::string> events;
    } steps[] = {
        // Two fingers in one callback: consecutive identifiers, pixels at scale 2.
        {Phase::began,
         {{1, {10, 20}}, {2, {30, 40}}},
         {"16 n=2 0:(20,40 was 0,0) 1:(60,80 was 0,0)"}},
        {Phase::moved, {{1, {12.5, 22}}}, {"32 n=2 0:(25,44 was 20,40)"}},
        {Phase::began, {{3, {50, 50}}}, {"16 n=3 2:(100,100 was 0,0)"}},
        // The lifted finger as last stored.
        {Phase::ended, {{2, {31, 41}}}, {"64 n=2 1:(60,80 was 0,0)"}},
        // A source that never began reaches nobody.
        {Phase::moved, {{9, {70, 70}}}, {}},
        // Cancelled touches in the order the window hands them over.
        {Phase::cancelled,
         {{1, {13, 23}}, {3, {50, 50}}},
         {"64 n=0 0:(25,44 was 20,40) 2:(100,100 was 0,0)"}},
        // A new gesture never reuses an identifier.
        {Phase::began, {{4, {1, 1}}}, {"16 n=1 3:(2,2 was 0,0)"}},
    };
    for (const Step &step : steps) {
        recorder->events.clear();
        touch(step.phase, step.inputs);
        EXPECT_EQ(recorder->events, step.events) << "step " << &step - steps;
    }
    EXPECT_EQ(view().currentTouchPositions().size(), 1u);
}

// A viewport input listener that keeps every touch as window and canvas pixels.
class ViewportRecorder : public MViewportInputListener {
public:
    virtual ~ViewportRecorder() = default;
    void viewportTouched(const MetaObject &, const MPosInput &windowTouch,
                         const MPosInput &canvasTouch, const int32_t &) override {
        std::ostringstream line;
        line << windowTouch.x << ',' << windowTouch.y << " -> " << canvasTouch.x << ','
             << canvasTouch.y;
        touches.push_back(line.str());
    }
    std::vector<std::string> touches;
};

TEST_F(IPhoneOpenGLDriverTest, ATouchThatBeginsInAViewportReachesItsListenerInItsPixels) {
    openWindow();
    const Reference glWindow = addWindow();
    const Reference viewport = scene.addViewport(glWindow, 100, 50, 40, 30, red);
    ViewportRecorder recorder;
    device.setViewportInputListener(scene.get<GLViewport>(viewport), &recorder);
    touch(Touch::Phase::began, {{1, {130.75, 60.25}}, {2, {99.5, 60}}, {3, {20, 20}}});
    touch(Touch::Phase::moved, {{1, {131, 61}}});
    // Half a pixel left of the viewport truncates to its first column; moves are not offered.
    EXPECT_EQ(recorder.touches,
              (std::vector<std::string>{"130.75,60.25 -> 30,10", "99.5,60 -> 0,10"}));
    device.removeViewportInputListener(scene.get<GLViewport>(viewport));
}

TEST_F(IPhoneOpenGLDriverTest, AViewWhoseWindowHasNoNodeDrawsAndRecordsNothing) {
    openWindow();
    const RgbaImage empty = renderFrame();
    auto orphan = std::make_shared<IPhoneOpenGLDriver>(Rect{{0, 0}, {160, 120}}, center);
    orphan->setDevice(&device);
    orphan->setWindowReference(Reference(GLDrawModelVocabulary::GLWindow::type, 12345));
    window->rootView()->addSubview(orphan);
    orphan->startFrameLoop();
    const RgbaImage picture = renderFrame();
    EXPECT_EQ(picture.pixel(80, 60), empty.pixel(80, 60)) << "nothing was presented";
    touch(Touch::Phase::began, {{1, {10, 10}}});
    EXPECT_EQ(orphan->currentTouchPositions().size(), 0u);
    orphan->stopFrameLoop();
}

// The content parent of a tab with its toolbar, which keeps the titles it is handed.
class TabParentView : public platform::ui::View, public OpenGLToolbarHost, public OpenGLToolbar {
public:
    explicit TabParentView(Rect frame) : View(frame) {}
    OpenGLToolbar *toolbar() override { return this; }
    void setTooltipItems(const MSimpleVector<GLToolbarButton> *buttons) override {
        std::string line;
        for (const GLToolbarButton &button : *buttons) {
            line += button.title.toUtf8() + ";";
        }
        handed.push_back(line);
    }
    std::vector<std::string> handed;
};

TEST_F(IPhoneOpenGLDriverTest, ToolbarButtonsUnderTheWindowReachTheTabsToolbarInTreeOrder) {
    openWindow();
    auto tab = std::make_shared<TabParentView>(window->rootView()->bounds());
    window->rootView()->addSubview(tab);
    tab->addSubview(host);
    const Reference glWindow = addWindow();
    auto addButton = [&](const Reference &parent, const wchar_t *title) {
        scene.add<GLToolbarButton>(parent,
                                   [&](GLToolbarButton &b) { b.title = MStringCRef(title); });
    };
    addButton(glWindow, L"Hold");
    addButton(glWindow, L"Max");
    const Reference viewport = scene.addViewport(glWindow, 0, 0, 0, 0, red);
    addButton(viewport, L"Nested");
    EXPECT_EQ(tab->handed, (std::vector<std::string>{"Hold;", "Hold;Max;"}));
}

// Up half a second late, when the keyboard has come up, and down at once; both ways ease out,
// so a quarter of the way's time has moved the view more than a quarter of the way.
TEST_F(IPhoneOpenGLDriverTest, TheKeyboardSlidesTheViewUpLateAndBackAtOnceEasingOut) {
    openWindow();
    addWindow();
    double now = 0;
    platform::ui::ViewAnimator animator([&] { return now; });
    renderFrame();
    const auto shownAt = [&](double time) {
        now = time;
        animator.step();
        return view().presentedFrame().origin.y;
    };
    view().showKeyboard(animator);
    EXPECT_EQ(view().frame().origin.y, -216);
    EXPECT_NEAR(shownAt(0.45), 0, 1e-9) << "the keyboard is not up yet";
    EXPECT_LT(shownAt(0.55), -216 * 0.25) << "a quarter of the slide's time";
    EXPECT_GT(shownAt(0.55), -216);
    EXPECT_EQ(shownAt(0.8), -216);
    view().hideKeyboard(animator);
    EXPECT_GT(shownAt(0.85), -216 * 0.75) << "a quarter of the way down's time";
    EXPECT_EQ(shownAt(1.1), 0);
}

// Sensor threads write scene objects in place under their nodes' locks while the frame loop
// draws; under ThreadSanitizer this test shows that the two meet only at those locks.
TEST_F(IPhoneOpenGLDriverTest, AWriterAtOneKilohertzAndTheFrameLoopMeetOnlyAtNodeLocks) {
    platform::RunLoop loop;
    openWindow();
    const Reference glWindow = addWindow();
    const Reference viewport = scene.addViewport(glWindow, 10, 10, 60, 40, red);
    const Reference sceneView = scene.add<GLView>(viewport).getReference();
    const MetaStoreStruct::NodeHandle viewportNode = device.getStoreStruct()->getNode(viewport);
    const MetaStoreStruct::NodeHandle viewNode = device.getStoreStruct()->getNode(sceneView);
    ASSERT_TRUE(viewportNode && viewNode);
    const auto frames = countFrames(glWindow);

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        while (!stop) {
            {
                MThreadMutexLock lock(viewportNode->mutex);
                auto &live = dynamic_cast<GLViewport &>(*viewportNode->object);
                live.backgroundColor = live.backgroundColor == red ? 0x30c040ff : red;
                live.x = 10 + writes % 20;
            }
            {
                MThreadMutexLock lock(viewNode->mutex);
                auto &live = dynamic_cast<GLView &>(*viewNode->object);
                live.zFar = static_cast<float>(100 + writes % 20);
            }
            ++writes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    window->startFrames(loop, 60);
    loop.runUntil([&] { return frames->steps >= 20 && writes >= 100; }, 30);
    window->stopFrames();
    stop = true;
    writer.join();
    EXPECT_GE(frames->steps, 20);
    EXPECT_GE(writes, 100);
}

// The same view in a real window on an X server: its frame loop, one size notification per
// resize, mouse and fingers as SDL delivers them, and a trip to the background and back.
class IPhoneOpenGLDriverRealWindowTest : public IPhoneOpenGLDriverTest {};

TEST_F(IPhoneOpenGLDriverRealWindowTest, RunsResizesTakesTouchesAndComesBackFromTheBackground) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    platform::RunLoop loop;
    auto surface = platform::NativeGLSurface::open("scene window test", 200, 150);
    ASSERT_TRUE(surface) << surface.error();
    placeWindow(std::move(surface).value(), {200, 150}, 1);
    platform::ui::SdlWindowEvents events(loop, application);
    events.addWindow(*window);
    const Reference glWindow = addWindow();
    IPhoneOpenGLDriver &view = this->view();
    const MSimpleSharedPointer<SizeRecorder> sizes(new SizeRecorder);
    device.addUpdateListener(glWindow, sizes);
    const MSimpleSharedPointer<TouchRecorder> touches(new TouchRecorder);
    device.addMultiTouchInputListener(glWindow, touches);
    const auto frames = countFrames(glWindow);
    window->startFrames(loop);

    ASSERT_TRUE(loop.runUntil([&] { return frames->steps >= 10; }, 20));
    EXPECT_EQ(sizes->sizes, std::vector<std::string>{"200x150"});

    // The X server resizes the window: exactly one size notification.
    SDL_Window *native = SDL_GetWindowFromID(window->surface()->sdlWindowId());
    ASSERT_NE(native, nullptr);
    SDL_SetWindowSize(native, 320, 240);
    ASSERT_TRUE(loop.runUntil([&] { return window->size() == Size{320, 240}; }, 10));
    const int framesAtResize = frames->steps;
    ASSERT_TRUE(loop.runUntil([&] { return frames->steps >= framesAtResize + 5; }, 10));
    EXPECT_EQ(sizes->sizes, (std::vector<std::string>{"200x150", "320x240"}));
    EXPECT_EQ(view.backingWidth(), 320);
    EXPECT_EQ(view.backingHeight(), 240);

    // A click, then two fingers, one of which moves and lifts before the other.
    const std::uint32_t id = window->surface()->sdlWindowId();
    auto mouse = [&](std::uint32_t type, std::uint8_t state, int x, int y) {
        SDL_Event event{};
        event.button = {type, 0, id, 0, SDL_BUTTON_LEFT, state, 1, 0, x, y};
        return event;
    };
    auto finger = [&](std::uint32_t type, SDL_FingerID which, float x, float y) {
        SDL_Event event{};
        event.tfinger.type = type;
        event.tfinger.touchId = 3;
        event.tfinger.fingerId = which;
        event.tfinger.x = x / 320;
        event.tfinger.y = y / 240;
        event.tfinger.windowID = id;
        return event;
    };
    SDL_Event script[] = {
        mouse(SDL_MOUSEBUTTONDOWN, SDL_PRESSED, 20, 20),
        mouse(SDL_MOUSEBUTTONUP, SDL_RELEASED, 22, 21),
        finger(SDL_FINGERDOWN, 1, 40, 60),
        finger(SDL_FINGERDOWN, 2, 200, 120),
        finger(SDL_FINGERMOTION, 1, 80, 60),
        finger(SDL_FINGERUP, 1, 120, 60),
        finger(SDL_FINGERUP, 2, 200, 120),
    };
    for (SDL_Event &event : script) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    ASSERT_TRUE(loop.runUntil([&] { return touches->events.size() >= 7; }, 10));
    EXPECT_EQ(touches->events, (std::vector<std::string>{
                                   "16 n=1 0:(20,20 was 0,0)",
                                   "64 n=0 0:(20,20 was 0,0)",
                                   "16 n=1 1:(40,60 was 0,0)",
                                   "16 n=2 2:(200,120 was 0,0)",
                                   "32 n=2 1:(80,60 was 40,60)",
                                   "64 n=1 1:(80,60 was 40,60)",
                                   "64 n=0 2:(200,120 was 0,0)",
                               }));

    // Background: no frames, no framebuffer; foreground: a new one and a running loop.
    SDL_Event move{};
    move.type = SDL_APP_DIDENTERBACKGROUND;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    ASSERT_TRUE(loop.runUntil([&] { return application.isInBackground(); }, 5));
    EXPECT_FALSE(view.isFrameLoopRunning());
    EXPECT_FALSE(view.hasFramebuffer());
    const int framesInBackground = frames->steps;
    loop.runFor(0.2);
    EXPECT_EQ(frames->steps, framesInBackground);
    move.type = SDL_APP_WILLENTERFOREGROUND;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    ASSERT_TRUE(loop.runUntil([&] { return frames->steps >= framesInBackground + 5; }, 10));
    EXPECT_TRUE(view.isFrameLoopRunning());
    EXPECT_EQ(view.framebufferWidth(), 320);

    window->stopFrames();
    events.removeWindow(*window);
    window.reset();
}

} // namespace
