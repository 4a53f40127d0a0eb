#!/usr/bin/env bash
# Runs each libFuzzer target (fuzz/fuzz_<name>.cpp, built by the asan variant) for a bounded
# number of runs from its seed corpus in fuzz/corpus/<name>/. Builds the asan variant first
# (nothing to do when scripts/test.sh asan has just built it).
#   bash scripts/fuzz.sh [runs per target]      (default 20000)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-20000}
jobs=${VORLUND_JOBS:-$(nproc)}

shopt -s nullglob
targets=("$root"/fuzz/fuzz_*.cpp)
if ((${#targets[@]} == 0)); then
    echo "== fuzzing skipped: there are no fuzz targets (fuzz/fuzz_*.cpp)"
    exit 0
fi

bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=$(bash "$root/scripts/configure.sh" asan)
cmake --build "$build" -j "$jobs"

for source in "${targets[@]}"; do
    name=$(basename "$source" .cpp)
    program="$build/fuzz/$name"
    if [[ ! -x $program ]]; then
        echo "fuzz target $name was not built ($program)" >&2
        exit 1
    fi
    seeds="$root/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    echo "== $name: $runs runs"
    corpora=("$work")
    [[ -d $seeds ]] && corpora+=("$seeds")
    "$program" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "${corpora[@]}"
    rm -rf "$work"
    trap - EXIT
done
