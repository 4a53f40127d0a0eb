// What following a link to a place costs on a page of N elements (FragmentTarget): the place an
// empty <a name> marks, read from what follows it, when N hidden siblings come first, each with
// no place of its own. Finding the anchor and passing the siblings should cost in proportion to
// the page, as litehtml's own search through it does (its selector, finding the paragraph after
// the siblings by its id); a finder that went back over the earlier siblings for each one it
// passed would cost four times as much for twice the siblings.
#include "platform/web/FragmentTarget.h"
#include "tests/support/RecordingLitehtmlContainer.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

// The anchor, the hidden siblings, and then the paragraph whose top is the anchor's place.
std::string pageWithHiddenSiblings(int siblings) {
    std::string page = "<body style=\"margin:0\"><p>Before</p><a name=\"target\"></a>";
    for (int sibling = 0; sibling < siblings; ++sibling) {
        page += "<div style=\"display:none\">hidden</div>";
    }
    return page + "<p id=\"shown\">Shown</p></body>";
}

struct LaidOutPage {
    explicit LaidOutPage(int siblings)
        : container(true),
          document(testsupport::built(pageWithHiddenSiblings(siblings), container)) {
        document->render(320);
    }
    testsupport::RecordingLitehtmlContainer container;
    litehtml::document::ptr document;
};

void BM_PlaceOfAnAnchorBeforeHiddenSiblings(benchmark::State &state) {
    const LaidOutPage page(static_cast<int>(state.range(0)));
    const int expected =
        platform::web::topInPage(page.document->root()->select_one("#shown")).value_or(-1);
    for (auto _ : state) {
        const litehtml::element::ptr target =
            platform::web::fragmentTarget(page.document->root(), "target");
        const std::optional<int> top = target ? platform::web::topInPage(target) : std::nullopt;
        if (top != expected) {
            state.SkipWithError("the anchor's place is not the paragraph's after the siblings");
            break;
        }
        benchmark::DoNotOptimize(top);
    }
    state.SetComplexityN(state.range(0));
}

// The peer: litehtml's selector walks past the same siblings to the paragraph.
void BM_LitehtmlSelectorFindsTheParagraphAfter(benchmark::State &state) {
    const LaidOutPage page(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.document->root()->select_one("#shown"));
    }
    state.SetComplexityN(state.range(0));
}

void siblings(benchmark::internal::Benchmark *benchmark) {
    benchmark->ArgName("siblings")
        ->RangeMultiplier(2)
        ->Range(4096, 32768)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlaceOfAnAnchorBeforeHiddenSiblings)->Apply(siblings);
BENCHMARK(BM_LitehtmlSelectorFindsTheParagraphAfter)->Apply(siblings);

} // namespace
