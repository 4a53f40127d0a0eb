#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says; names each file that is
# not and fails. `clang-format -i <file>` formats one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ((${#files[@]} == 0)); then
    echo "format check: no tracked C++ files found" >&2
    exit 1
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files formatted as .clang-format says"
