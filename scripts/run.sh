#!/usr/bin/env bash
# Installs what is missing, builds one of the programs and runs it with the arguments.
#   bash scripts/run.sh [instrument|instrument-frame|sensor-monitor|scene-window] [ARGUMENTS...]
# Without a program name it runs instrument, the shell, over the magnetometer product's bundle
# (--bundle DIR names another). Without a display the programs run headless and write their
# frames as PNG files.
# Builds run as many jobs at once as there are processors this process may use (nproc, which
# honours taskset), or VORLUND_JOBS. VORLUND_BUILD_TREE names an already configured plain build
# tree to build and run from instead of this checkout's build/plain (README's test runs
# README's commands in a fresh clone that way, without building everything a second time).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${VORLUND_JOBS:-$(nproc)}
program=instrument
case "${1:-}" in
    instrument | instrument-frame | sensor-monitor | scene-window)
        program=$1
        shift
        ;;
esac
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=${VORLUND_BUILD_TREE:-$(bash "$root/scripts/configure.sh" plain)}
case "$program" in
    instrument)
        cmake --build "$build" -j "$jobs" --target instrument bundle_magnetometer \
            bundle_acceleration
        # The magnetometer product unless the arguments name a bundle (the GPS distance screen
        # needs none).
        bundle=(--bundle "$build/bundles/magnetometer")
        for argument in "$@"; do
            if [[ $argument == --bundle* || $argument == --gps-distance ]]; then
                bundle=()
            fi
        done
        exec "$build/app/instrument" "${bundle[@]}" "$@"
        ;;
    instrument-frame)
        cmake --build "$build" -j "$jobs" --target instrument-frame
        exec "$build/tools/instrument-frame" "$@"
        ;;
    *)
        cmake --build "$build" -j "$jobs" --target "$program"
        exec "$build/app/$program" "$@"
        ;;
esac
