#!/usr/bin/env bash
# Installs what is missing, builds the instrument program and runs it over the magnetometer
# product's bundle (--bundle DIR names another). Without a display it runs headless and writes
# its last frame as a PNG file. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build=$(bash "$root/scripts/configure.sh" plain)
cmake --build "$build" --target instrument bundle_magnetometer bundle_acceleration
# The magnetometer product unless the arguments name a bundle (the GPS distance screen needs none).
bundle=(--bundle "$build/bundles/magnetometer")
for argument in "$@"; do
    if [[ $argument == --bundle* || $argument == --gps-distance ]]; then
        bundle=()
    fi
done
exec "$build/app/instrument" "${bundle[@]}" "$@"
