#!/usr/bin/env bash
# Installs what is missing, builds a variant (default: plain) and runs its tests.
#   bash scripts/test.sh [plain|asan|tsan]
# Builds and tests run as many jobs at once as there are processors this process may use
# (nproc, which honours taskset), or VORLUND_JOBS.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
variant=${1:-plain}
jobs=${VORLUND_JOBS:-$(nproc)}
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=$(bash "$root/scripts/configure.sh" "$variant")
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
