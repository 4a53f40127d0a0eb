// The web view's count of what a page's floats cost (FloatLayoutWork), against litehtml's layout
// of the same built page in the same run: floated boxes of different heights, the shape whose
// layout grows fastest with their number, and the same boxes not floated. Also the layout of
// tables nested in each other's cells, which grows with their depth alone.
#include "platform/web/FloatLayoutWork.h"
#include "platform/web/WebDocumentContainer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr int viewWidth = 320;

// Boxes of one to forty points in height, floated or not.
std::string boxes(int count, bool floating) {
    std::string page;
    for (int index = 0; index < count; ++index) {
        page += "<div style=\"" + std::string(floating ? "float:left;" : "") +
                "height:" + std::to_string(1 + index * 7 % 40) + "px\">x</div>";
    }
    return page;
}

class BuiltPage {
public:
    explicit BuiltPage(const std::string &html) : _container({}) {
        _context.load_master_stylesheet(platform::web::WebDocumentContainer::defaultStyleSheet);
        _container.setClientSize(viewWidth, 480);
        _container.setStyleBudget(platform::web::CheckedPage{}, {});
        document = litehtml::document::createFromString(html.c_str(), &_container, &_context);
    }

    litehtml::document::ptr document;

private:
    litehtml::context _context;
    platform::web::WebDocumentContainer _container;
};

void countFloatWork(benchmark::State &state) {
    const BuiltPage page(boxes(static_cast<int>(state.range(0)), true));
    std::uint64_t work = 0;
    for (auto _ : state) {
        work = platform::web::floatLayoutWork(*page.document->root(), UINT64_MAX - 1);
        benchmark::DoNotOptimize(work);
    }
    state.counters["work"] = static_cast<double>(work);
}

void layOut(benchmark::State &state, bool floating) {
    const BuiltPage page(boxes(static_cast<int>(state.range(0)), floating));
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.document->render(viewWidth));
    }
}

void layOutFloats(benchmark::State &state) {
    layOut(state, true);
}

void layOutBlocks(benchmark::State &state) {
    layOut(state, false);
}

// A word in tables nested that deep, each in the one cell of the one before.
void layOutNestedTables(benchmark::State &state) {
    std::string page;
    for (std::int64_t level = 0; level < state.range(0); ++level) {
        page += "<table><tr><td>";
    }
    const BuiltPage built(page + "x");
    for (auto _ : state) {
        benchmark::DoNotOptimize(built.document->render(viewWidth));
    }
}

BENCHMARK(countFloatWork)->Arg(50)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(layOutFloats)->Arg(50)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(layOutBlocks)->Arg(50)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(layOutNestedTables)->DenseRange(8, 16, 2)->Unit(benchmark::kMillisecond);

} // namespace
