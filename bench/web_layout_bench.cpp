// The web view's page trial (WebPageTrial: its program started, the page built, laid out and one
// frame counted there, the trial's questions answered from the files) beside the build and layout
// of the same page in the benchmark's own process, as the view does them once the page has passed
// its trial: the shipped manual's front page and the largest of the ordinary pages the tests show
// (Node's fs.html, 490 KB, with its two style sheets). A page's time to show is the trial's and
// the build's together, measured whole as the user meets it (TimeToShow: from the page's arrival
// to the page built and laid out, its style sheets read from their files); the trial may at most
// double it. Beside them the relayout of the largest
// page at another width (a resize, a turn), which the view does alone, and the drawing of one
// frame into draw lists of a page of tiny words, 9,000 of them (the most a hostile page of the
// tests shows) and 50,000 (the most things a frame may draw).
#include "platform/foundation/RunLoop.h"
#include "platform/image/PngFile.h"
#include "platform/ui/ImGuiCanvas.h"
#include "platform/ui/ImGuiRenderer.h"
#include "platform/web/FileAddress.h"
#include "platform/web/NormalisedAddress.h"
#include "platform/web/StyleSheetComments.h"
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/WebPageTrial.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr int viewWidth = 320;
constexpr int viewHeight = 430;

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

// The trial of the page, run to its end; none when it did not end within a minute.
std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>>
trialOf(platform::RunLoop &loop, const std::filesystem::path &program,
        const std::filesystem::path &page, const std::string &html) {
    std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>> ended;
    platform::web::WebPageTrial *running = nullptr;
    platform::web::WebPageTrial trial(
        program, {platform::web::fileAddress(page), html, viewWidth, viewHeight, 16}, {},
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

// The trial alone, or (showing) the time to show as the user meets it: from the page's arrival
// to the page built and laid out in the view, its trial first.
void tryPage(benchmark::State &state, const std::filesystem::path &page, bool showing = false) {
    platform::RunLoop loop;
    const std::filesystem::path program = platform::web::WebPageTrial::findProgram();
    if (program.empty()) {
        state.SkipWithError("no web-page-trial beside the benchmark or in the build tree");
        return;
    }
    const std::string html = contents(page);
    double seconds = 0;
    double megabytes = 0;
    for (auto _ : state) {
        const std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>> ended =
            trialOf(loop, program, page, html);
        if (!ended || !*ended) {
            state.SkipWithError(ended ? ended->error().c_str() : "the trial did not end");
            return;
        }
        seconds = ended->value().seconds;
        megabytes = static_cast<double>(ended->value().peakResidentBytes) / 1e6;
        if (showing) {
            BuiltPage built(page);
            benchmark::DoNotOptimize(built.document->render(viewWidth));
        }
    }
    state.counters["trial_cpu_s"] = seconds;
    state.counters["trial_peak_MB"] = megabytes;
}

void BM_ManualBuildAndLayout(benchmark::State &state) {
    buildAndLayOut(state, manualPage);
}
void BM_ManualTrial(benchmark::State &state) {
    tryPage(state, manualPage);
}
void BM_ManualTimeToShow(benchmark::State &state) {
    tryPage(state, manualPage, true);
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
        drawer.endFrame(0);
    }
}

BENCHMARK(BM_ManualBuildAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManualTrial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManualTimeToShow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageBuildAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestPageTrial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageTimeToShow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestPageRelayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOfTinyWords)->Arg(9'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
