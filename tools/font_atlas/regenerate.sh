#!/usr/bin/env bash
# Remakes the fonts and text labels of bundles/common/ with tools/font_atlas, and copies the
# licence of the fonts they are drawn from beside them.
#   bash tools/font_atlas/regenerate.sh [--tool PATH] [OUTPUT_DIRECTORY]
# Without --tool the tool is built first (plain variant). The output directory defaults to
# bundles/common/. A FreeType update may move pixels, so the output is checked in and not
# compared byte for byte; the tests load whatever this writes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

tool=
if [[ ${1:-} == --tool ]]; then
    tool=$2
    shift 2
fi
output=${1:-$root/bundles/common}
if [[ -z $tool ]]; then
    source "$root/scripts/build-env.sh"
    build=$(bash "$root/scripts/configure.sh" plain)
    cmake --build "$build" --target font_atlas >/dev/null
    tool=$build/tools/font_atlas
fi

fonts=/usr/share/fonts/truetype/dejavu
mkdir -p "$output"

# The read-out: digits, point and minus (a space advances by the font's space width).
"$tool" font --face "$fonts/DejaVuSansMono-Bold.ttf" --line-height 64 \
    --characters "0123456789.-" --name zelvora_font \
    --text-buffer-id 0x887d8a2c677f6eee --vertices-id 0xd9b46589a3d7f945 \
    --tex-coords-id 0xc74725e588bbac0f --output-directory "$output"

# The hints: printable ASCII and Latin-1 (U+0021 to U+007E, U+00A0 to U+00FF).
hint_characters=$(python3 -c '
print("".join(map(chr, [*range(0x21, 0x7f), *range(0xa0, 0x100)])), end="")')
"$tool" font --face "$fonts/DejaVuSans.ttf" --line-height 40 \
    --characters "$hint_characters" --name DialogFont20 \
    --text-buffer-id 0xea8918c7e8db2fba --vertices-id 0x6215d0b3f86f0f12 \
    --tex-coords-id 0x568694d340f1cb93 --output-directory "$output"

# Unit and hold labels, 2:1 like the icons that show them; "-pad" at twice the size. The angle
# unit is not text: tools/make_angle_unit.py draws it (a degree sign set as text is too small
# beside these).
label() { # name text opacity
    "$tool" label --face "$fonts/DejaVuSans-Bold.ttf" --line-height "$4" --text "$2" \
        --size 128x64 --opacity "$3" --output "$output/$1.png"
    "$tool" label --face "$fonts/DejaVuSans-Bold.ttf" --line-height $(($4 * 2)) --text "$2" \
        --size 256x128 --opacity "$3" --output "$output/$1-pad.png"
}
label unit_field "µT" 1 48
label unit_acceleration "g" 1 48
label hold_on "HOLD" 1 40
label hold_off "HOLD" 0.35 40

cp /usr/share/doc/fonts-dejavu-core/copyright "$output/DejaVu-LICENSE.txt"
