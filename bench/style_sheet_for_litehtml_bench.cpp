// What the web view's colours cost (StyleSheetForLitehtml, ColourCheckedElements). The filter
// over a megabyte of ordinary rules, of rules whose every colour litehtml would misread (each
// declaration read by litehtml's style class, spelt for the container or dropped), of
// shorthands litehtml parts otherwise (written out as longhands), of @media blocks whose queries
// are read as a browser reads them, and of shapes that would make a careless walk go back over
// the text or deep into it (braces within one block, stray closing braces, 30,000 @media blocks
// one within another, quotes): each should cost about as much a byte as the ordinary rules, and
// far less than litehtml's own reading of them, which comes after. Then the shipped manual laid
// out and drawn with the web view's elements, against litehtml's own.
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/css/StyleSheetForLitehtml.h"
#include "tests/support/HostilePages.h"
#include "tests/support/RecordingLitehtmlContainer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t sheetBytes = std::size_t{1} << 20;

std::string repeatedTo(const std::string &piece, std::size_t bytes = sheetBytes) {
    std::string text;
    while (text.size() + piece.size() <= bytes) {
        text += piece;
    }
    return text;
}

const std::string ordinary = repeatedTo(
    "div.title h1, ul > li a { margin: 0 4px; color: #203c64; border: 1px solid #c0c8d4 }\n");
const std::string misread = repeatedTo(
    "div.title h1, ul > li a { margin: 0 4px; color: #203c6480; border: 1px solid blakc }\n");

void filter(benchmark::State &state, const std::string &css) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::web::styleSheetForLitehtml(css));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size()));
}

void BM_FilterOrdinaryRules(benchmark::State &state) {
    filter(state, ordinary);
}
void BM_FilterMisreadColours(benchmark::State &state) {
    filter(state, misread);
}
void BM_FilterShorthandsWrittenOut(benchmark::State &state) {
    filter(state, repeatedTo("div.title { background: url(a.png) center / cover; "
                             "border: 1px solid\tred; border-color: rgb(1, 2, 3) }\n"));
}
void BM_FilterMediaQueries(benchmark::State &state) {
    filter(state, repeatedTo("@media screen and (prefers-color-scheme: dark), "
                             "(400px < width <= 50em) { p { margin: 0 } }\n"));
}
void BM_FilterBracesWithinOneBlock(benchmark::State &state) {
    filter(state, repeatedTo("p { color: blakc; ") + "}");
}
void BM_FilterStrayClosingBraces(benchmark::State &state) {
    filter(state, "p { color: blakc }" + repeatedTo("} p ") + "{}");
}
void BM_FilterNestedMediaBlocks(benchmark::State &state) {
    filter(state, repeatedTo("@media screen { p { color: blakc } "));
}
void BM_FilterQuotes(benchmark::State &state) {
    filter(state, "p { " + repeatedTo("color: 'blakc; ") + "}");
}

// litehtml's reading of the ordinary rules, the peer the filter runs before.
void BM_LitehtmlReadsOrdinaryRules(benchmark::State &state) {
    litehtml::context context;
    platform::web::WebDocumentContainer container({});
    const litehtml::document::ptr document =
        litehtml::document::createFromString("", &container, &context);
    for (auto _ : state) {
        litehtml::css sheet;
        sheet.parse_stylesheet(ordinary.c_str(), "", document, nullptr);
        benchmark::DoNotOptimize(sheet.selectors().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ordinary.size()));
}

// The manual's first page with its sheet, built, laid out and drawn once.
void drawManual(benchmark::State &state, bool checkedElements) {
    const std::string page = testsupport::shippedManual("index.html");
    const std::map<std::string, std::string> sheets = {
        {"style.css", testsupport::shippedManual("style.css")}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(testsupport::drawsOf(page, checkedElements, sheets));
    }
}

void BM_DrawTheManualWithTheWebViewsElements(benchmark::State &state) {
    drawManual(state, true);
}
void BM_DrawTheManualWithLitehtmlsElements(benchmark::State &state) {
    drawManual(state, false);
}

} // namespace

BENCHMARK(BM_FilterOrdinaryRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMisreadColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterShorthandsWrittenOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMediaQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBracesWithinOneBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterStrayClosingBraces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNestedMediaBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterQuotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitehtmlReadsOrdinaryRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTheManualWithTheWebViewsElements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTheManualWithLitehtmlsElements)->Unit(benchmark::kMicrosecond);
