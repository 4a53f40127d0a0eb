// Attribute lookup by name as generated classes do it (a scan of the class's names table)
// against std::unordered_map from name to index, for class sizes the models have; and copying
// the shared constant texts, which have no counter, against copying a counted text.
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MetaObjectImpl.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

using namespace vorlund;

namespace {

// Opens the lookup helper of the generated-class base to the benchmark.
struct AttributeLookup : MetaObjectImpl {
    using MetaObjectImpl::findAttribute;
};

// Names shaped like the models' attribute names, several sharing their first letters.
std::vector<MIdentifierCRef> makeNames(int64_t count) {
    static const char *const stems[] = {"x",     "y",     "z",      "width", "height", "color",
                                        "name",  "scale", "second", "speed", "source", "zFar",
                                        "zNear", "left",  "right",  "top"};
    std::vector<MIdentifierCRef> names;
    for (int64_t i = 0; i < count; ++i) {
        names.emplace_back(std::string(stems[i % 16]) + (i < 16 ? "" : std::to_string(i)));
    }
    return names;
}

// Every name once and one name that is missing, copied so that no lookup shares a payload.
std::vector<MIdentifierCRef> makeQueries(const std::vector<MIdentifierCRef> &names) {
    std::vector<MIdentifierCRef> queries;
    for (const auto &name : names) {
        queries.emplace_back(name.text());
    }
    queries.emplace_back("missing");
    return queries;
}

void BM_FindAttributeInNamesTable(benchmark::State &state) {
    const auto names = makeNames(state.range(0));
    const auto queries = makeQueries(names);
    for (auto _ : state) {
        for (const auto &query : queries) {
            benchmark::DoNotOptimize(AttributeLookup::findAttribute(
                names.data(), static_cast<int32_t>(names.size()), query));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_FindAttributeInNamesTable)->Arg(3)->Arg(9)->Arg(16);

void BM_FindAttributeInUnorderedMap(benchmark::State &state) {
    const auto names = makeNames(state.range(0));
    const auto queries = makeQueries(names);
    std::unordered_map<std::string_view, int32_t> indexes;
    for (size_t i = 0; i < names.size(); ++i) {
        indexes.emplace(names[i].view(), static_cast<int32_t>(i));
    }
    for (auto _ : state) {
        for (const auto &query : queries) {
            const auto found = indexes.find(query.view());
            benchmark::DoNotOptimize(found == indexes.end() ? -1 : found->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_FindAttributeInUnorderedMap)->Arg(3)->Arg(9)->Arg(16);

void BM_CopyConstantText(benchmark::State &state) {
    for (auto _ : state) {
        MStringCRef copy = constants::trueText;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyConstantText)->Threads(1)->Threads(4);

void BM_CopyCountedText(benchmark::State &state) {
    static const MStringCRef counted(L"true");
    for (auto _ : state) {
        MStringCRef copy = counted;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyCountedText)->Threads(1)->Threads(4);

} // namespace
