// Number texts of values against the C library in the same run: writing a Double (%.17g shape)
// and reading one back, as every conversion between value types goes through these texts.
#include "vorlund/MValue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

using namespace vorlund;

namespace {

// A fixed seed makes these 1024 doubles in [-1e6, 1e6) the same in every run and for each
// benchmark.
std::vector<double> makeNumbers() {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> distribution(-1e6, 1e6);
    std::vector<double> numbers(1024);
    for (double &number : numbers) {
        number = distribution(random);
    }
    return numbers;
}

// The same numbers written by MValue, so each reader parses exactly the texts the writer produces.
std::vector<MStringCRef> makeTexts() {
    std::vector<MStringCRef> texts;
    for (double number : makeNumbers()) {
        texts.push_back(MValue(number).toString());
    }
    return texts;
}

void writeDoubleValue(benchmark::State &state) {
    const std::vector<double> numbers = makeNumbers();
    size_t index = 0;
    for (auto _ : state) {
        // The counter masked with 1023 cycles over the 1024 numbers: the 1025th pass takes
        // numbers[0] again.
        benchmark::DoNotOptimize(MValue(numbers[index++ & 1023]).toString());
    }
}
BENCHMARK(writeDoubleValue);

void writeDoubleSnprintf(benchmark::State &state) {
    const std::vector<double> numbers = makeNumbers();
    size_t index = 0;
    for (auto _ : state) {
        char buffer[32];
        // The narrow text is widened into an MStringCRef, so the C library's side also ends with
        // the kind of string the value's texts are kept in.
        const int length = std::snprintf(buffer, sizeof buffer, "%.17g", numbers[index++ & 1023]);
        benchmark::DoNotOptimize(MStringCRef(std::wstring(buffer, buffer + length)));
    }
}
BENCHMARK(writeDoubleSnprintf);

void readDoubleValue(benchmark::State &state) {
    const std::vector<MStringCRef> texts = makeTexts();
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MValue::fromString(MValue::typeDouble, texts[index++ & 1023]).getDouble());
    }
}
BENCHMARK(readDoubleValue);

void readDoubleWcstod(benchmark::State &state) {
    const std::vector<MStringCRef> texts = makeTexts();
    size_t index = 0;
    for (auto _ : state) {
        // wcstod reads the same stored texts, and its double is wrapped in an MValue, so both
        // readers end with a value.
        benchmark::DoNotOptimize(MValue(std::wcstod(texts[index++ & 1023].c_str(), nullptr)));
    }
}
BENCHMARK(readDoubleWcstod);

} // namespace
