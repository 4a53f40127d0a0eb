// The limits' scan of a style sheet (StyleSheetScan) over a megabyte of shapes that would make a
// careless scan go back over the text (comment openers that never close, quotes, commas,
// parentheses and braces that never pair, at-rule blocks within one another), against the same
// scan of a megabyte of ordinary rules, and against litehtml's own reading of ordinary rules:
// every shape should cost about as much a byte as the ordinary one, and far less than litehtml.
#include "platform/web/StyleSheetScan.h"
#include "platform/web/WebDocumentContainer.h"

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

const std::string ordinary =
    repeatedTo("div.title h1, ul > li a:hover { margin: 0 4px; color: #203c64 }\n");

void scan(benchmark::State &state, const std::string &css) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::web::scanStyleSheet(css));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size()));
}

void BM_ScanOrdinaryRules(benchmark::State &state) {
    scan(state, ordinary);
}
void BM_ScanUnclosedCommentOpeners(benchmark::State &state) {
    scan(state, repeatedTo("/*/"));
}
void BM_ScanQuotesAndCommas(benchmark::State &state) {
    scan(state, repeatedTo("\"a,b\" 'c,d' ,") + "{}");
}
void BM_ScanUnpairedBrackets(benchmark::State &state) {
    scan(state, repeatedTo("p:not( [a ) ] ") + "{}");
}
void BM_ScanStrayClosingBraces(benchmark::State &state) {
    scan(state, repeatedTo("} p ") + "{}");
}
void BM_ScanNestedMediaBlocks(benchmark::State &state) {
    scan(state, repeatedTo("@media screen { p { a: b } "));
}
void BM_ScanOneLongSelectorList(benchmark::State &state) {
    scan(state, repeatedTo("div > p, ") + "p { color: blue }");
}

// litehtml's reading of the ordinary rules, the peer the scan runs before.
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

} // namespace

BENCHMARK(BM_ScanOrdinaryRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanUnclosedCommentOpeners)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanQuotesAndCommas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanUnpairedBrackets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanStrayClosingBraces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanNestedMediaBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOneLongSelectorList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitehtmlReadsOrdinaryRules)->Unit(benchmark::kMillisecond);
