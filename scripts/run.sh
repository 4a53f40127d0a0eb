#!/usr/bin/env bash
# Installs what is missing, builds the instrument and runs it. Without a display it runs
# headless and writes its frames as PNG files. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=$(bash "$root/scripts/configure.sh" plain)
cmake --build "$build" --target instrument-frame
exec "$build/tools/instrument-frame" "$@"
