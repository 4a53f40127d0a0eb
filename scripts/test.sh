#!/usr/bin/env bash
# Installs what is missing, builds a variant (default: plain) and runs its tests.
#   bash scripts/test.sh [plain|asan|tsan]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
variant=${1:-plain}
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=$(bash "$root/scripts/configure.sh" "$variant")
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
