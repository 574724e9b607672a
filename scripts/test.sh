#!/bin/sh
# Installs the dependencies, builds the three configurations and runs every test:
#   native     portable code and host tools, tests under AddressSanitizer/UndefinedBehaviorSanitizer
#   mingw-x64  the x86_64 build of the same sources, tests under wine64 (GUI tests under xvfb-run)
#   mingw-x86  the shipped 32-bit installer and its tests, under 32-bit Wine through WOW64 in a
#              win64 prefix of its own (GUI tests under xvfb-run)
# then checks the sources' layers, the installer's shape, its signing, that it builds bit for bit
# the same twice, and that every libFuzzer target builds (clang) and runs a few seconds on its seeds.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/lib/common.sh"
cd "$ROOT"
"$ROOT/scripts/setup.sh"

for preset in native mingw-x64 mingw-x86; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

LOG=$(mktemp)
trap 'rm -f "$LOG" "$LOG".mingw-*' EXIT
status=0
run() {
  echo "== $*"
  if "$@" 2>&1 | tee -a "$LOG"; then :; else status=1; fi
}
# ctest's exit status is lost in the pipe above; the summary lines below decide.
# Under Wine a test that fails is run once more (a rare launch failure of wine itself has been
# seen); its first failure stays visible in the output above the summary.
# The house rules no compiler checks: includes and links follow the declared layers, handles have
# owners.
run python3 "$ROOT/scripts/check-layers.py"
run ctest --preset native
run ctest --preset mingw-x64 --repeat until-pass:2
run ctest --preset mingw-x86 --repeat until-pass:2
# The two builds' GUI suites run side by side, each on a display and in prefixes of its own (they
# mostly wait for windows); their outputs follow one another.
gui() {
  sv_xvfb_run ctest --preset "$1" --repeat until-pass:2 >"$LOG.$1" 2>&1
  echo $? >"$LOG.$1.rc"
}
gui mingw-x64-gui & gui mingw-x86-gui & wait
for p in mingw-x64-gui mingw-x86-gui; do
  echo "== xvfb-run ctest --preset $p"
  cat "$LOG.$p" | tee -a "$LOG"
  [ "$(cat "$LOG.$p.rc")" = 0 ] || status=1
  rm -f "$LOG.$p" "$LOG.$p.rc"
done
run "$ROOT/scripts/check-installer.sh" "$ROOT/build/mingw-x86/bin/InstallSarvelio6.04h.exe" \
    "$ROOT/build/mingw-x64/bin/InstallSarvelio6.04h.exe"
# Signing a copy with a throw-away certificate harms neither its shape nor its payload; two clean
# builds of HEAD in other folders give the same bytes (clones: only committed work counts).
run "$ROOT/scripts/check-signing.sh" "$ROOT/build/mingw-x86/bin/InstallSarvelio6.04h.exe"
# The shipped 32-bit installer and the x86_64 one.
run "$ROOT/scripts/check-reproducible.sh" mingw-x86 mingw-x64
# The fuzz targets are built by nothing else: an interface they use that changed breaks here.
run "$ROOT/scripts/check-fuzz.sh"

passed=0; failed=0
for line in $(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1:\2/p' "$LOG"); do
  f=${line%%:*}; t=${line##*:}
  failed=$((failed + f)); passed=$((passed + t - f))
done
grep -q '^layers: ok' "$LOG" && passed=$((passed + 1)) || failed=$((failed + 1))
grep -q 'installer check: ok' "$LOG" && passed=$((passed + 1)) || failed=$((failed + 1))
grep -q '^signing: ok' "$LOG" && passed=$((passed + 1)) || failed=$((failed + 1))
grep -q '^reproducible: ok' "$LOG" && passed=$((passed + 1)) || failed=$((failed + 1))
grep -q '^fuzz: ok' "$LOG" && passed=$((passed + 1)) || failed=$((failed + 1))
# Every CTest run above (native, two Wine suites, two GUI suites) must have printed its summary.
suites=$(grep -c 'tests failed out of' "$LOG" || true)
[ "$suites" -eq 5 ] || { echo "test: only $suites of 5 test suites printed a summary"; failed=$((failed + 1)); }
[ "$failed" -eq 0 ] || status=1
echo "tests: $passed passed, $failed failed"
exit $status
