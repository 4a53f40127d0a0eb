// The web view's page trial (WebPageTrial: its program, started ahead of the page as the view
// starts it, building, laying out and counting one frame of the page, the trial's questions
// answered from the files) beside the build and layout of the same page in the benchmark's own
// process, as the view does them once the page has passed its trial: the shipped manual's front
// page and the largest of the ordinary pages the tests show (Node's fs.html, 490 KB, with its two
// style sheets). A page's time to show, as the user meets it, is its file read, its build and
// layout and the window's next frame drawn with it (ShownWithoutTrial); with the trial before
// them (TimeToShow) it may at most double. FirstTimeToShow is the view's first page, whose
// trial's program starts with it (and warms up and lays the reference page out four times, to
// measure the machine's pace, before it takes the page: ReferencePageBuildAndLayout is one of
// those). Beside them the relayout of the largest page at another width
// (a resize, a turn), which the view does alone, and the drawing of one frame into draw lists of
// a page of tiny words, 9,000 of them (the most a hostile page of the tests shows) and 50,000
// (the most things a frame may draw). waiting_MB is what the trial's process holds resident while
// it waits for its page, beside the program, as long as the manual is open.
#include "platform/foundation/ProcessUsage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/image/PngFile.h"
#include "platform/ui/ImGuiCanvas.h"
#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/Window.h"
#include "platform/web/FileAddress.h"
#include "platform/web/NormalisedAddress.h"
#include "platform/web/ReferencePage.h"
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/WebPageTrial.h"
#include "platform/web/css/StyleSheetComments.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int viewWidth = 320;
constexpr int viewHeight = 430;
// What comes before a page is asked for (and the trial's process has long started).
constexpr std::chrono::milliseconds idleBeforeAPage(100);

const std::filesystem::path manualPage = VORLUND_SOURCE_DIR "/bundles/common/manual/index.html";
const std::filesystem::path largestPage =
    VORLUND_SOURCE_DIR "/tests/data/ordinary-pages/node/fs.html";

std::string contents(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file of a file: address, whether litehtml spelt it with three slashes or one; none for
// another address.
std::filesystem::path fileOf(const std::string &url) {
    const std::optional<platform::web::NormalisedAddress> address =
        platform::web::NormalisedAddress::of(url);
    return address && address->scheme == "file" ? std::filesystem::path(address->path)
                                                : std::filesystem::path();
}

// A style sheet's text as the view keeps it, or none.
std::optional<std::string> styleSheetAt(const std::string &url) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileOf(url), error)) {
        return std::nullopt;
    }
    return platform::web::styleSheetWithoutComments(contents(fileOf(url)));
}

// A picture's size in points, or none.
std::optional<platform::ui::Size> imageSizeAt(const std::string &url) {
    const platform::Outcome<platform::RgbaImage> pixels = platform::PngFile::read(fileOf(url));
    if (!pixels) {
        return std::nullopt;
    }
    return platform::ui::Size{static_cast<double>(pixels.value().width()),
                              static_cast<double>(pixels.value().height())};
}

// The page built in this process as the view builds it once its trial has passed: every style
// sheet and picture held. The container outlives the document, which gives back its fonts.
class BuiltPage {
    platform::web::WebDocumentContainer _container;
    std::string _html;

public:
    explicit BuiltPage(const std::filesystem::path &page)
        : _container({[this](const std::string &url) {
                          if (std::optional<std::string> text = styleSheetAt(url)) {
                              _container.setStyleSheet(url, std::move(*text));
                          } else {
                              _container.setFailed(url);
                          }
                      },
                      [this](const std::string &url) {
                          if (std::optional<platform::ui::Size> size = imageSizeAt(url)) {
                              _container.setImageSize(url, *size);
                          } else {
                              _container.setFailed(url);
                          }
                      },
                      {},
                      {},
                      {}}),
          _html(contents(page)) {
        _container.setPageUrl(platform::web::fileAddress(page));
        _container.setClientSize(viewWidth, viewHeight);
        build();
    }

    void build() {
        _container.beginBuild(16);
        document = litehtml::document::createFromString(
            _html.c_str(), &_container, &platform::web::WebDocumentContainer::sharedContext());
    }

    litehtml::document::ptr document;

    void draw(platform::ui::Canvas &canvas) {
        const litehtml::position clip(0, 0, viewWidth, viewHeight);
        _container.beginDrawing(canvas, 1);
        document->draw(0, 0, 0, &clip);
        _container.endDrawing();
    }
};

void buildAndLayOut(benchmark::State &state, const std::filesystem::path &page) {
    BuiltPage built(page);
    for (auto _ : state) {
        built.build();
        benchmark::DoNotOptimize(built.document->render(viewWidth));
    }
}

// The trial of the page in the process, run to its end; none when it did not end within a minute.
std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>>
trialOf(platform::RunLoop &loop, const std::filesystem::path &program,
        std::unique_ptr<platform::web::WebPageTrialProcess> process,
        const std::filesystem::path &page, const std::string &html) {
    std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>> ended;
    platform::web::WebPageTrial *running = nullptr;
    platform::web::WebPageTrial trial(
        program, std::move(process),
        {platform::web::fileAddress(page), html, viewWidth, viewHeight, 16}, {},
        [&loop](std::function<void()> block) { loop.post(std::move(block)); },
        {[&running](const std::string &url) {
             const std::optional<std::string> text = styleSheetAt(url);
             running->answerStyleSheet(url, text ? &*text : nullptr);
         },
         [&running](const std::string &url) { running->answerImage(url, imageSizeAt(url)); },
         [&ended](platform::Outcome<platform::web::WebPageTrialMeasure> outcome) {
             ended = std::move(outcome);
         }});
    running = &trial;
    loop.runUntil([&ended] { return ended.has_value(); }, 60);
    return ended;
}

// Whether the process has started and now waits for its page: asleep, its processor time still
// for a while of nothing before a page.
bool waitsForItsPage(pid_t process) {
    const auto processorSeconds = [process] {
        const std::optional<platform::ProcessUsage> usage = platform::processUsage(process);
        return usage ? usage->processorSeconds : -1;
    };
    const double before = processorSeconds();
    std::this_thread::sleep_for(idleBeforeAPage);
    // One that has ended waits for nothing: its trial says so.
    return before < 0 || processorSeconds() == before;
}

// A window of the view's size over an offscreen surface, as the programs draw headless.
std::unique_ptr<platform::ui::Window> offscreenWindow(benchmark::State &state) {
    auto surface = platform::OffscreenGLSurface::open(viewWidth, viewHeight);
    if (!surface) {
        state.SkipWithError(surface.error().c_str());
        return nullptr;
    }
    return std::make_unique<platform::ui::Window>(platform::ui::Size{viewWidth, viewHeight}, 1,
                                                  std::move(surface).value());
}

// Draws a frame of the window and waits for its pixels.
void drawFrame(platform::ui::Window &window) {
    window.renderFrame(0);
    benchmark::DoNotOptimize(window.surface()->readPixels());
}

// A page built and laid out in the benchmark's process, drawn as the view draws its page.
class BuiltPageView final : public platform::ui::View {
public:
    BuiltPageView() : View({{0, 0}, {viewWidth, viewHeight}}) {
        setBackgroundColour(platform::ui::Colour{1, 1, 1, 1});
    }
    std::unique_ptr<BuiltPage> page;

    void draw(platform::ui::Canvas &canvas, const platform::ui::Rect &frameInWindow,
              float alpha) override {
        View::draw(canvas, frameInWindow, alpha);
        if (page) {
            page->draw(canvas);
        }
    }
};

// The page's file read, the page built (its style sheets and pictures read) and laid out, and the
// window's next frame drawn with it.
void showPage(platform::ui::Window &window, BuiltPageView &view,
              const std::filesystem::path &page) {
    benchmark::DoNotOptimize(contents(page));
    view.page = std::make_unique<BuiltPage>(page);
    view.page->document->render(viewWidth);
    drawFrame(window);
}

// The time to show the page without a trial (showPage).
void showWithoutTrial(benchmark::State &state, const std::filesystem::path &page) {
    const std::unique_ptr<platform::ui::Window> window = offscreenWindow(state);
    if (!window) {
        return;
    }
    auto view = std::make_shared<BuiltPageView>();
    window->rootView()->addSubview(view);
    for (auto _ : state) {
        // A page is asked for after a while of nothing (a click): so in every measure here.
        state.PauseTiming();
        std::this_thread::sleep_for(idleBeforeAPage);
        state.ResumeTiming();
        showPage(*window, *view, page);
    }
}

// The trial alone, or (showing) the time to show with it: the trial, then what showPage does. The
// trial's process is started ahead and waits for the page, as the view's does for every page
// after its first (or, first, started with the page).
void tryPage(benchmark::State &state, const std::filesystem::path &page, bool showing = false,
             bool first = false) {
    platform::RunLoop loop;
    const std::filesystem::path program = platform::web::WebPageTrial::findProgram();
    if (program.empty()) {
        state.SkipWithError("no web-page-trial beside the benchmark or in the build tree");
        return;
    }
    const std::string html = contents(page);
    const std::unique_ptr<platform::ui::Window> window = showing ? offscreenWindow(state) : nullptr;
    if (showing && !window) {
        return;
    }
    auto view = std::make_shared<BuiltPageView>();
    if (window) {
        window->rootView()->addSubview(view);
    }
    double seconds = 0;
    double megabytes = 0;
    // What the process waiting for its page holds meanwhile, beside the program's own.
    double waitingMegabytes = 0;
    for (auto _ : state) {
        // None: the trial starts the program with the page.
        std::unique_ptr<platform::web::WebPageTrialProcess> process;
        if (first) {
            state.PauseTiming();
            std::this_thread::sleep_for(idleBeforeAPage);
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            platform::Outcome<std::unique_ptr<platform::web::WebPageTrialProcess>> started =
                platform::web::WebPageTrial::startProgram(program);
            if (!started) {
                state.SkipWithError(started.error().c_str());
                return;
            }
            process = std::move(started).value();
            while (!waitsForItsPage(process->processId())) {
            }
            if (const std::optional<platform::ProcessUsage> waiting =
                    platform::processUsage(process->processId())) {
                waitingMegabytes = static_cast<double>(waiting->peakResidentBytes) / 1e6;
            }
            state.ResumeTiming();
        }
        const std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>> ended =
            trialOf(loop, program, std::move(process), page, html);
        if (!ended || !*ended) {
            state.SkipWithError(ended ? ended->error().c_str() : "the trial did not end");
            return;
        }
        seconds = ended->value().seconds;
        megabytes = static_cast<double>(ended->value().peakResidentBytes) / 1e6;
        if (window) {
            showPage(*window, *view, page);
        }
    }
    state.counters["trial_cpu_s"] = seconds;
    state.counters["trial_peak_MB"] = megabytes;
    if (!first) {
        state.counters["waiting_MB"] = waitingMegabytes;
    }
}

void BM_ManualBuildAndLayout(benchmark::State &state) {
    buildAndLayOut(state, manualPage);
}
// The page the trial measures the machine's pace with, four times in each process before its
// page comes (the first not counted).
void BM_ReferencePageBuildAndLayout(benchmark::State &state) {
    const std::filesystem::path page =
        std::filesystem::temp_directory_path() / "web_layout_bench_reference.html";
    std::ofstream(page) << platform::web::referencePage();
    buildAndLayOut(state, page);
    std::filesystem::remove(page);
}
void BM_ManualTrial(benchmark::State &state) {
    tryPage(state, manualPage);
}
void BM_ManualTimeToShow(benchmark::State &state) {
    tryPage(state, manualPage, true);
}
void BM_ManualFirstTimeToShow(benchmark::State &state) {
    tryPage(state, manualPage, true, true);
}
void BM_ManualShownWithoutTrial(benchmark::State &state) {
    showWithoutTrial(state, manualPage);
}
void BM_LargestPageShownWithoutTrial(benchmark::State &state) {
    showWithoutTrial(state, largestPage);
}
void BM_LargestPageBuildAndLayout(benchmark::State &state) {
    buildAndLayOut(state, largestPage);
}
void BM_LargestPageTrial(benchmark::State &state) {
    tryPage(state, largestPage);
}
void BM_LargestPageTimeToShow(benchmark::State &state) {
    tryPage(state, largestPage, true);
}

// The largest page laid out again at another width, as a turn of the device does.
void BM_LargestPageRelayout(benchmark::State &state) {
    BuiltPage built(largestPage);
    built.document->render(viewWidth);
    int width = viewWidth;
    for (auto _ : state) {
        width = width == viewWidth ? 480 : viewWidth;
        benchmark::DoNotOptimize(built.document->render(width));
    }
}

// One frame of a page of so many tiny words drawn into draw lists, as the window draws it.
void BM_FrameOfTinyWords(benchmark::State &state) {
    const std::filesystem::path page =
        std::filesystem::temp_directory_path() /
        ("web_layout_bench_" + std::to_string(state.range(0)) + ".html");
    std::string words;
    for (std::int64_t word = 0; word < state.range(0); ++word) {
        words += "x ";
    }
    std::ofstream(page) << "<p style=\"font-size:1px;line-height:1px;margin:0\">" << words
                        << "</p>";
    BuiltPage built(page);
    std::filesystem::remove(page);
    built.document->render(viewWidth);
    platform::ui::ImGuiRenderer drawer(1, platform::ui::ImGuiRenderer::Output::drawDataOnly);
    for (auto _ : state) {
        platform::ui::ImGuiCanvas canvas(drawer.beginFrame({viewWidth, viewHeight}), drawer);
        built.draw(canvas);
        drawer.endFrame(0, 0);
    }
}

BENCHMARK(BM_ManualBuildAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferencePageBuildAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManualTrial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManualShownWithoutTrial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManualTimeToShow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManualFirstTimeToShow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageBuildAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestPageTrial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageShownWithoutTrial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageTimeToShow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageRelayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOfTinyWords)->Arg(9'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
