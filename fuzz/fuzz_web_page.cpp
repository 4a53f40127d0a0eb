// Reads arbitrary bytes as a local web page and shows it the way the documentation tab does: the
// page passes its trial (the web view's page-trial program builds, lays out and draws it once
// under its bounds of time and memory), litehtml builds and lays it out at the view's width, and
// one frame of the window draws it, with the seed picture and style sheet beside it for the pages
// that name them. Whatever the page holds must show, be left out or fail as a page that cannot
// be shown: never crash, read out of bounds, hang or take gigabytes. Besides the window's
// frames, the whole laid-out page (up to a tall frame's height) is drawn once more into the
// toolkit's draw lists alone, with no OpenGL, and what they would hand to OpenGL is checked:
// every vertex finite and near, every command's indices within reach of its vertices (a frame
// that would make the toolkit or the driver fail is a finding). The page may name itself as a
// style sheet, and self.css beside it imports itself and the page. The window, the view and its
// fetcher are made once; each input is written to the same file and loaded again.
#include "platform/foundation/RunLoop.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/image/PngFile.h"
#include "platform/ui/ImGuiCanvas.h"
#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/Window.h"
#include "platform/web/FileAddress.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Showing {
    Showing() {
        char pattern[] = "/tmp/fuzz_web_page.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        // What the pages of the seed corpus name beside them.
        platform::RgbaImage picture(8, 6);
        if (!platform::PngFile::write((folder / "picture.png").string(), picture)) {
            std::abort();
        }
        std::ofstream(folder / "style.css") << "body { margin: 4px } td { border: 1px solid }";
        std::ofstream(folder / "self.css")
            << "@import url(self.css);\n@import url(page.html) screen;\np { color: blue }";
        auto surface = platform::OffscreenGLSurface::open(320, 240);
        if (!surface) {
            std::fprintf(stderr, "no offscreen surface: %s\n", surface.error().c_str());
            std::abort();
        }
        window = std::make_unique<platform::ui::Window>(platform::ui::Size{320, 240}, 1,
                                                        std::move(surface).value());
        view = std::make_shared<platform::web::WebView>(
            platform::ui::Rect{{0, 0}, {320, 240}},
            platform::web::WebView::Services{
                [this](std::function<void()> block) { loop.post(std::move(block)); },
                [](const std::string &, std::function<void(bool)> finished) { finished(false); },
                {},
                {}});
        window->rootView()->addSubview(view);
    }

    std::filesystem::path folder;
    platform::RunLoop loop;
    std::unique_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::web::WebView> view;
};

// Ends the run as a finding when the draw data holds what OpenGL or the toolkit cannot take.
void checkDrawData(const ImDrawData &data) {
    const auto fault = [](const char *what) {
        std::fprintf(stderr, "the page's frame has %s\n", what);
        std::abort();
    };
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList &list = *data.CmdLists[n];
        for (const ImDrawVert &vertex : list.VtxBuffer) {
            if (!(std::abs(vertex.pos.x) <= platform::ui::ImGuiCanvas::farthest) ||
                !(std::abs(vertex.pos.y) <= platform::ui::ImGuiCanvas::farthest) ||
                !std::isfinite(vertex.uv.x) || !std::isfinite(vertex.uv.y)) {
                fault("a vertex far away or not a number");
            }
        }
        for (const ImDrawCmd &command : list.CmdBuffer) {
            if (command.UserCallback != nullptr) {
                continue;
            }
            const ImVec4 &clip = command.ClipRect;
            if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.z) ||
                !std::isfinite(clip.w)) {
                fault("a clip rectangle that is not finite");
            }
            if (command.IdxOffset + command.ElemCount > unsigned(list.IdxBuffer.Size)) {
                fault("a command past its indices");
            }
            for (unsigned index = 0; index < command.ElemCount; ++index) {
                if (command.VtxOffset + list.IdxBuffer[int(command.IdxOffset + index)] >=
                    unsigned(list.VtxBuffer.Size)) {
                    fault("an index past its vertices");
                }
            }
        }
    }
}

// The laid-out page from its top, as tall as it is up to a frame of 16,384 points, into draw
// lists only.
void drawWholePage(platform::ui::ImGuiRenderer &drawer, platform::web::WebView &view) {
    view.setContentOffset(0);
    const double height = std::clamp(view.contentHeight(), 240.0, 16384.0);
    const platform::ui::Rect frame{{0, 0}, {320, height}};
    platform::ui::ImGuiCanvas canvas(drawer.beginFrame(frame.size), drawer);
    view.draw(canvas, frame, 1);
    drawer.endFrame(0, 0);
    checkDrawData(drawer.drawData());
}

Showing *showing = nullptr;
platform::ui::ImGuiRenderer *drawer = nullptr;

} // namespace

// What every input shares is made before the first one runs: the window and its fonts, which
// take seconds under the sanitizers, are not the first input's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    showing = new Showing;
    drawer = new platform::ui::ImGuiRenderer(1, platform::ui::ImGuiRenderer::Output::drawDataOnly);
    showing->window->renderFrame(0);
    drawWholePage(*drawer, *showing->view);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::filesystem::path page = showing->folder / "page.html";
    std::ofstream(page, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    showing->view->loadRequest(platform::web::fileAddress(page));
    // As long as the run's own time-out (web_page.options) allows.
    if (!showing->loop.runUntil([] { return !showing->view->isLoading(); }, 30)) {
        std::fprintf(stderr, "the page did not load within 30 s\n");
        std::abort();
    }
    showing->window->renderFrame(0);
    // A tap and a scroll reach litehtml's hit testing too.
    showing->window->handleTouches(platform::ui::Touch::Phase::began, {{1, {20, 20}}}, 0);
    showing->window->handleTouches(platform::ui::Touch::Phase::ended, {{1, {20, 20}}}, 0.1);
    showing->view->scrollWheel(0, 100);
    showing->window->renderFrame(0.2);
    drawWholePage(*drawer, *showing->view);
    showing->view->stopLoading();
    return 0;
}
