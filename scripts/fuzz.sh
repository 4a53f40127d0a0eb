#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a bounded number of runs from its seed corpus in fuzz/corpus/<name>/. Length control is
# off, so that inputs up to the maximum length come from the first runs on (with it, a bounded
# run never gets past a few hundred bytes).
#   bash scripts/fuzz.sh [runs per target]      (default 20000)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-20000}
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=$(bash "$root/scripts/configure.sh" fuzz)
cmake --build "$build"

shopt -s nullglob
targets=("$root"/fuzz/fuzz_*.cpp)
if ((${#targets[@]} == 0)); then
    echo "no fuzz targets yet"
    exit 0
fi
for source in "${targets[@]}"; do
    name=$(basename "$source" .cpp)
    corpus_name=${name#fuzz_}
    seeds="$root/fuzz/corpus/$corpus_name"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    echo "== $name: $runs runs"
    corpora=("$work")
    [[ -d $seeds ]] && corpora+=("$seeds")
    "$build/fuzz/$name" -runs="$runs" -max_len=4096 -len_control=0 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "${corpora[@]}"
    rm -rf "$work"
    trap - EXIT
done
