// An instrument tab as the program shows it, headless at 1280 x 800 points: the magnetometer
// product's shell launched in this process as the program launches it (the status bar, the
// navigation bar with the settings button and the tab's toolbar, the tab bar with its three tabs),
// the instrument drawn by the tab's OpenGL view; against the scene alone, the same view drawing
// the same instrument into its layer without the window around it, in the same run. Both count
// the CPU time of the whole process, as the software renderer rasterises on threads of its own;
// each frame ends with glFinish, as a presentation waits for it.
#include "app/delegate/ZelvoraAppDelegate.h"
#include "app/tabs/ApplicationTabEnvironment.h"
#include "bench/support/UprightSensors.h"
#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDriver.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

constexpr platform::ui::Size windowSize{1280, 800};

// The OpenGL view in the tree below the view.
vorlund::opengl::IPhoneOpenGLDriver *findSceneView(platform::ui::View &view) {
    if (auto *scene = dynamic_cast<vorlund::opengl::IPhoneOpenGLDriver *>(&view)) {
        return scene;
    }
    for (const auto &subview : view.subviews()) {
        if (auto *scene = findSceneView(*subview)) {
            return scene;
        }
    }
    return nullptr;
}

// The launched shell with the instrument tab selected; like the program's, it lives until the
// process ends.
class Shell {
public:
    explicit Shell(const std::filesystem::path &folder) : _xdg(testsupport::xdgFoldersIn(folder)) {
        auto surface =
            platform::OffscreenGLSurface::open(int(windowSize.width), int(windowSize.height));
        if (!surface) {
            return;
        }
        _window = std::make_unique<platform::ui::Window>(windowSize, 1, std::move(surface).value());
        _window->setScreen(&_screen);
        _window->setAnimator(&_animator);
        _delegate.setWindow(_window.get());
        ApplicationTabEnvironment::current() = {&_application, &_screen, _statusBar.get(),
                                                &_delegate,    &_loop,   &_center};
        _application.setDelegate(&_delegate);
        _application.launch();
        _statusBar->setFrame({{0, 0}, {windowSize.width, platform::ui::StatusBar::height}});
        _window->rootView()->addSubview(_statusBar);
        _sensors.feed();
        // The needle fades in and turns to the readings.
        _window->startFrames(_loop);
        _loop.runFor(1);
        _window->stopFrames();
        _scene = findSceneView(*_window->rootView());
    }

    // Null when no offscreen surface could be made or the tab shows no scene.
    vorlund::opengl::IPhoneOpenGLDriver *scene() const { return _scene; }
    void windowFrame() {
        _window->renderFrame(_loop.now());
        glFinish();
    }
    void sceneFrame() {
        _scene->drawView();
        glFinish();
    }

private:
    testsupport::ScopedEnvironment _xdg;
    benchsupport::UprightSensors _sensors;
    platform::RunLoop _loop;
    platform::ui::Screen _screen{windowSize, 1};
    platform::ui::ViewAnimator _animator{[] { return vorlund::MClock::now(); }};
    platform::NotificationCenter &_center = platform::NotificationCenterImpl::defaultCenter();
    platform::ui::Application _application{_center, [](bool) {}};
    std::shared_ptr<platform::ui::StatusBar> _statusBar =
        std::make_shared<platform::ui::StatusBar>(nullptr);
    ZelvoraAppDelegate _delegate{
        ZelvoraAppDelegate::Services{_application, _loop, _statusBar.get()}, {}};
    std::unique_ptr<platform::ui::Window> _window;
    vorlund::opengl::IPhoneOpenGLDriver *_scene = nullptr;
};

Shell *shell() {
    // The folders go when the process ends; the shell stays to the end.
    static const testsupport::TemporaryFolder folder;
    // Before anything reads the main bundle, which is fixed at its first use.
    platform::Bundle::setMainDirectory(VORLUND_BUNDLES_DIR "/magnetometer");
    static Shell *const launched = new Shell(folder.path());
    return launched->scene() ? launched : nullptr;
}

void frames(benchmark::State &state, void (Shell::*frame)()) {
    Shell *const tab = shell();
    if (tab == nullptr) {
        state.SkipWithError("no offscreen OpenGL ES surface, or no scene in the tab");
        return;
    }
    for (auto _ : state) {
        (tab->*frame)();
    }
}

void BM_TabWithChromeFrame(benchmark::State &state) {
    frames(state, &Shell::windowFrame);
}
void BM_SceneAloneFrame(benchmark::State &state) {
    frames(state, &Shell::sceneFrame);
}

// Repeated for the median.
void frameRuns(benchmark::internal::Benchmark *runs) {
    runs->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime()
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_TabWithChromeFrame)->Apply(frameRuns);
BENCHMARK(BM_SceneAloneFrame)->Apply(frameRuns);

} // namespace
