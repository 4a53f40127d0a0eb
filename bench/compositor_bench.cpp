// Headless frames of 1280 x 800 points: the window chrome (a tab bar controller over a
// navigation controller, both bars drawn, and 50 labels) against an empty window in the same
// run. Reports the CPU time per frame, the heap allocations per frame (operator new and
// ImGui's allocator) and the GL calls per frame (GLCallCounter.h).
#include "bench/support/AllocationCounter.h"
#include "bench/support/GLCallCounter.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace platform::ui;

// ImGui's own buffers come through its allocator, counted alike.
void *countedAllocation(std::size_t size, void *) {
    benchsupport::countAllocation();
    return std::malloc(size);
}
void countedRelease(void *memory, void *) {
    std::free(memory);
}

std::unique_ptr<Window> openWindow() {
    auto surface = platform::OffscreenGLSurface::open(1280, 800);
    if (!surface) {
        return nullptr;
    }
    return std::make_unique<Window>(Size{1280, 800}, 1, std::move(surface).value());
}

void addChrome(Window &window) {
    auto content = std::make_shared<ViewController>();
    content->navigationItem().title = "Field";
    content->navigationItem().leftBarButtonItem = std::make_shared<BarButtonItem>("Edit");
    content->navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>("Done");
    for (int i = 0; i < 50; ++i) {
        auto label =
            std::make_shared<Label>(Rect{{10.0 + (i % 5) * 250, 10.0 + (i / 5) * 60}, {240, 24}});
        label->setText("Label " + std::to_string(i) + ": 47.3 uT");
        content->view()->addSubview(label);
    }
    auto navigation = std::make_shared<NavigationController>(content);
    navigation->tabBarItem().title = "Field";
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({navigation, std::make_shared<ViewController>()});
    window.setRootViewController(tabs);
}

void frames(benchmark::State &state, bool chrome) {
    ImGui::SetAllocatorFunctions(countedAllocation, countedRelease);
    std::unique_ptr<Window> window = openWindow();
    if (!window) {
        state.SkipWithError("no offscreen OpenGL ES surface");
        return;
    }
    if (chrome) {
        addChrome(*window);
    }
    window->renderFrame(0); // fonts and textures are made once
    double time = 0;
    const benchsupport::GLCallCount calls(state);
    const benchsupport::AllocationCount allocations(state);
    for (auto _ : state) {
        window->renderFrame(time += 1.0 / 60);
    }
}

void BM_EmptyFrame(benchmark::State &state) {
    frames(state, false);
}
void BM_ChromeFrame(benchmark::State &state) {
    frames(state, true);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChromeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
