// The web view's fetcher (WebResourceFetcher) refusing what a hostile server sends, beside the
// fetch of an ordinary page from the same local server (tests/support/LocalTestServer.py): a body
// announced as 2 GB, a chunked body without end, a gzip body that decodes to 64 MiB, a redirect
// loop, headers of a mebibyte. Each is measured per fetch, from its request to its result on the
// caller's run loop: a refusal should take no longer than a page of the limit's size (8 MiB) takes
// to arrive.
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebResourceFetcher.h"
#include "tests/support/LocalTestServer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

testsupport::LocalTestServer &server() {
    static testsupport::LocalTestServer running({"http", "--lifetime", "3600"});
    return running;
}

void fetchRepeatedly(benchmark::State &state, const std::string &path, bool refused) {
    const std::string url = server().url(path);
    platform::RunLoop loop;
    platform::web::WebResourceFetcher fetcher(
        [&loop](std::function<void()> block) { loop.post(std::move(block)); });
    for (auto _ : state) {
        bool done = false;
        bool failed = false;
        fetcher.fetch(
            url, platform::web::WebFetchPurpose::page,
            [&](const platform::web::WebResource *, const platform::web::WebFetchFailure *failure) {
                done = true;
                failed = failure != nullptr;
            });
        if (!loop.runUntil([&done] { return done; }, 120) || failed != refused) {
            state.SkipWithError((path + (refused ? " was not refused" : " failed")).c_str());
            return;
        }
    }
}

void BM_OrdinaryPage(benchmark::State &state) {
    fetchRepeatedly(state, "/encoded/gzip", false);
}
BENCHMARK(BM_OrdinaryPage)->Unit(benchmark::kMillisecond);

void BM_EightMebibytePage(benchmark::State &state) {
    fetchRepeatedly(state, "/large/" + std::to_string((8 << 20) - 1), false);
}
BENCHMARK(BM_EightMebibytePage)->Unit(benchmark::kMillisecond);

void BM_RefusedAnnouncedTwoGigabytes(benchmark::State &state) {
    fetchRepeatedly(state, "/announced-2GB", true);
}
BENCHMARK(BM_RefusedAnnouncedTwoGigabytes)->Unit(benchmark::kMillisecond);

void BM_RefusedEndlessChunks(benchmark::State &state) {
    fetchRepeatedly(state, "/endless", true);
}
BENCHMARK(BM_RefusedEndlessChunks)->Unit(benchmark::kMillisecond);

void BM_RefusedGzipBomb(benchmark::State &state) {
    fetchRepeatedly(state, "/gzip-bomb", true);
}
BENCHMARK(BM_RefusedGzipBomb)->Unit(benchmark::kMillisecond);

void BM_RefusedRedirectLoop(benchmark::State &state) {
    fetchRepeatedly(state, "/loop", true);
}
BENCHMARK(BM_RefusedRedirectLoop)->Unit(benchmark::kMillisecond);

void BM_RefusedMebibyteHeader(benchmark::State &state) {
    fetchRepeatedly(state, "/large-header", true);
}
BENCHMARK(BM_RefusedMebibyteHeader)->Unit(benchmark::kMillisecond);

} // namespace
