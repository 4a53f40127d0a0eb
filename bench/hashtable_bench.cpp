// MSimpleHashtable keyed by Reference against std::unordered_map with the same keys and hash:
// lookups of present keys, and removal of every key one by one.
#include "vorlund/MSimpleHashtable.h"
#include "vorlund/Reference.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

using namespace vorlund;

namespace {

struct ReferenceStdHash {
    size_t operator()(const Reference &reference) const { return MHash<Reference>()(reference); }
};
using StdMap = std::unordered_map<Reference, int, ReferenceStdHash>;
using FrameworkTable = MSimpleHashtable<Reference, int>;

// Object References as the store makes them: random ids with the top bit set.
std::vector<Reference> makeKeys(int64_t count) {
    std::mt19937_64 random(7);
    const MIdentifierCRef className("GLComponent");
    std::vector<Reference> keys;
    for (int64_t i = 0; i < count; ++i) {
        keys.emplace_back(static_cast<MUniqueId>(0xb6d2815c54e35037), className,
                          static_cast<MUniqueId>(random() | 0x8000000000000000ull));
    }
    return keys;
}

template <class Table> void fill(Table &table, const std::vector<Reference> &keys) {
    int value = 0;
    for (const auto &key : keys) {
        table[key] = value++;
    }
}

template <class Table> void lookup(benchmark::State &state) {
    const auto keys = makeKeys(state.range(0));
    Table table;
    fill(table, keys);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Table> void eraseOne(Table &table, const Reference &key) {
    if constexpr (std::is_same_v<Table, StdMap>) {
        table.erase(key);
    } else {
        table.remove(key);
    }
}

// Fills a table, then removes every key; only the removals are timed (not the filling, nor
// freeing the emptied table, whose large array goes back to the system).
template <class Table> void removeAll(benchmark::State &state) {
    const auto keys = makeKeys(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<Table>();
        fill(*table, keys);
        state.ResumeTiming();
        for (const auto &key : keys) {
            eraseOne(*table, key);
        }
        benchmark::DoNotOptimize(*table);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark *benchmark) {
    for (int64_t size : {8, 64, 512, 2048, 10000}) {
        benchmark->Arg(size);
    }
}

BENCHMARK(lookup<FrameworkTable>)->Name("lookup/MSimpleHashtable")->Apply(sizes);
BENCHMARK(lookup<StdMap>)->Name("lookup/std::unordered_map")->Apply(sizes);
BENCHMARK(removeAll<FrameworkTable>)->Name("removeAll/MSimpleHashtable")->Apply(sizes);
BENCHMARK(removeAll<StdMap>)->Name("removeAll/std::unordered_map")->Apply(sizes);

} // namespace
