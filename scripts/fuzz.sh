#!/usr/bin/env bash
# Runs each libFuzzer target (fuzz/fuzz_<name>.cpp, built by the asan variant) for a bounded
# number of runs, and at most a bounded time, from its seed corpus in fuzz/corpus/<name>/. Builds
# the asan variant first (nothing to do when scripts/test.sh asan has just built it). Length
# control is off, so that inputs up to the maximum length come from the first runs on (with it, a
# bounded run never gets past a few hundred bytes).
#   bash scripts/fuzz.sh [runs per target] [seconds per target]     (defaults 20000, 90)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-20000}
seconds=${2:-90}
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
    echo "== $name: $runs runs or $seconds seconds, whichever ends first"
    corpora=("$work")
    [[ -d $seeds ]] && corpora+=("$seeds")
    "$program" -runs="$runs" -max_total_time="$seconds" -max_len=4096 -len_control=0 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "${corpora[@]}"
    rm -rf "$work"
    trap - EXIT
done
