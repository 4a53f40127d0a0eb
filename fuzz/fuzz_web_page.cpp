// Reads arbitrary bytes as a local web page and shows it the way the documentation tab does: the
// page passes the web view's limits, litehtml builds and lays it out at the view's width, and one
// frame of the window draws it, with the seed picture and style sheet beside it for the pages
// that name them. Whatever the page holds must show, be left out or fail as a page that cannot
// be shown: never crash, read out of bounds, hang or take gigabytes. The window, the view and
// its fetcher are made once; each input is written to the same file and loaded again.
#include "platform/foundation/RunLoop.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/image/PngFile.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Showing *const showing = new Showing;
    const std::filesystem::path page = showing->folder / "page.html";
    std::ofstream(page, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    showing->view->loadRequest("file://" + page.string());
    if (!showing->loop.runUntil([] { return !showing->view->isLoading(); }, 10)) {
        std::fprintf(stderr, "the page did not load within 10 s\n");
        std::abort();
    }
    showing->window->renderFrame(0);
    // A tap and a scroll reach litehtml's hit testing too.
    showing->window->handleTouches(platform::ui::Touch::Phase::began, {{1, {20, 20}}}, 0);
    showing->window->handleTouches(platform::ui::Touch::Phase::ended, {{1, {20, 20}}}, 0.1);
    showing->view->scrollWheel(0, 100);
    showing->window->renderFrame(0.2);
    showing->view->stopLoading();
    return 0;
}
