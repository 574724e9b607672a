#!/bin/sh
# Renders every page of the wizard in each of the ten installer languages to PNG files for review:
#   sh scripts/render-pages.sh [BUILD_FOLDER]      (default build/mingw-x86, the shipped 32-bit
#                                                   build; output build/pages/)
# Runs under Xvfb when there is no display, inside a Wine desktop so that the frame's caption is
# drawn.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/lib/common.sh"
BUILD=${1:-$ROOT/build/mingw-x86}
[ -f "$BUILD/CMakeCache.txt" ] || cmake --preset mingw-x86 -B "$BUILD" >/dev/null
cmake --build "$BUILD" --target wizard_pages
OUT="$ROOT/build/pages"
mkdir -p "$OUT"
rm -f "$OUT"/*.png
export WINEPREFIX="$BUILD/wineprefix"
set -- "$ROOT/cmake/wine-run.sh" explorer /desktop=pages,$SV_SCREEN_SIZE \
  "$(winpath "$BUILD/tests/ui/wizard_pages.exe")" "$(winpath "$OUT")"
if [ -n "${DISPLAY:-}" ]; then "$@"; else sv_xvfb_run "$@"; fi
count=$(ls "$OUT"/*.png 2>/dev/null | wc -l)
echo "pages: $count PNG files in $OUT"
[ "$count" -eq 60 ]
