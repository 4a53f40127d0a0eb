#!/usr/bin/env bash
# Runs each libFuzzer target (fuzz/fuzz_<name>.cpp, built by the asan variant) for a bounded
# number of runs, and at most a bounded time, from its seed corpus in fuzz/corpus/<name>/, as many
# targets at once as there are processors this run may use (or VORLUND_JOBS). Builds the asan
# variant first (nothing to do when scripts/test.sh asan has just built it; only the targets
# named when VORLUND_FUZZ_TARGETS names some). Length control is off, so that inputs up to the maximum length come from the first runs on (with it, a
# bounded run never gets past a few hundred bytes). An input that takes more than the RSS limit
# or the time limit counts as a finding, as a crash does. A target may bring a dictionary,
# fuzz/<name>.dict, and options of its own, fuzz/<name>.options (libFuzzer flags, one a line,
# after the defaults so that they win). VORLUND_FUZZ_TARGETS (names without fuzz_, separated by
# spaces) runs only those; runs -1 runs until the time is up. Findings go to VORLUND_FUZZ_FINDINGS
# (default: the current folder).
#   bash scripts/fuzz.sh [runs per target] [seconds per target]     (defaults 20000, 60)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-20000}
seconds=${2:-60}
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
if [[ -n ${VORLUND_FUZZ_TARGETS:-} ]]; then
    read -ra only <<<"$VORLUND_FUZZ_TARGETS"
    cmake --build "$build" -j "$jobs" --target "${only[@]/#/fuzz_}"
else
    cmake --build "$build" -j "$jobs"
fi

# The targets run side by side, as many at once as there are jobs; each one's output is shown
# whole when it ends, so that the outputs do not interleave, and the output of a target that
# found a fault once all have ended, last, where a cut log still shows it.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
fuzz_one() {
    local name=$1 program=$2 seeds=$3
    local work="$logs/$name.corpus"
    mkdir "$work"
    local corpora=("$work")
    [[ -d $seeds ]] && corpora+=("$seeds")
    local options=(-runs="$runs" -max_total_time="$seconds" -max_len=4096 -len_control=0
                   -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix="${VORLUND_FUZZ_FINDINGS:-.}/")
    local dictionary="$root/fuzz/${name#fuzz_}.dict"
    [[ -f $dictionary ]] && options+=(-dict="$dictionary")
    local extra="$root/fuzz/${name#fuzz_}.options"
    [[ -f $extra ]] && mapfile -t -O ${#options[@]} options < <(grep -v -e '^#' -e '^$' "$extra")
    "$program" "${options[@]}" "${corpora[@]}" >"$logs/$name.log" 2>&1
}
declare -A running=() # pid -> target name
failed=()
report() {
    local pid=$1 status=$2
    local name=${running[$pid]}
    unset "running[$pid]"
    if ((status != 0)); then
        failed+=("$name")
        return
    fi
    echo "== $name: $runs runs or $seconds seconds, whichever ends first"
    cat "$logs/$name.log"
}
wait_for_one() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    report "$pid" "$status"
}

for source in "${targets[@]}"; do
    name=$(basename "$source" .cpp)
    if [[ -n ${VORLUND_FUZZ_TARGETS:-} && " $VORLUND_FUZZ_TARGETS " != *" ${name#fuzz_} "* ]]; then
        continue
    fi
    program="$build/fuzz/$name"
    if [[ ! -x $program ]]; then
        echo "fuzz target $name was not built ($program)" >&2
        exit 1
    fi
    while ((${#running[@]} >= jobs)); do
        wait_for_one
    done
    fuzz_one "$name" "$program" "$root/fuzz/corpus/${name#fuzz_}" &
    running[$!]=$name
done
while ((${#running[@]} > 0)); do
    wait_for_one
done
if ((${#failed[@]} > 0)); then
    for name in "${failed[@]}"; do
        echo "== $name: $runs runs or $seconds seconds, whichever ends first; it found a fault"
        cat "$logs/$name.log"
    done
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
