// Reading a user's translations of many keys: the linear string-table reader (expat) against the
// property-list library's tree with its text entries read out, which the program used before and
// whose dictionary parse takes time quadratic in the number of keys.
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/StringDictionaryFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string translations(int keys) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int key = 0; key < keys; ++key) {
        text += "\t<key>Key number " + std::to_string(key) + "</key>\n\t<string>Übersetzung " +
                std::to_string(key) + "</string>\n";
    }
    return text + "</dict>\n</plist>\n";
}

void BM_LinearReader(benchmark::State &state) {
    const std::string text = translations(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::parseStringDictionary(text).texts.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PropertyListTree(benchmark::State &state) {
    const std::string text = translations(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const platform::PropertyListReading reading = platform::parsePropertyListDictionary(text);
        benchmark::DoNotOptimize(platform::propertyListStringEntries(reading.root.get()).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_LinearReader)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyListTree)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace
