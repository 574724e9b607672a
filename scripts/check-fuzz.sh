#!/bin/sh
# Builds every libFuzzer target with clang (the "fuzz" preset: -fsanitize=fuzzer,address, only the
# fuzz targets) and runs each for a few seconds on its seed corpus, so that a change of the
# interfaces they use, or a crash the seeds reach quickly, shows in the test command rather than in
# a later campaign. This is a smoke run, not a campaign (see tests/payload/fuzz/README.md).
#
#   scripts/check-fuzz.sh [SECONDS]    seconds per target, default 5
#
# New inputs go to a temporary folder; the seeds stay as they are. A crash's input is kept as
# build/fuzz/crash-<target>-*. Ends with "fuzz: ok (...)" or "fuzz: FAILED".
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
seconds=${1:-5}
fail() { echo "fuzz: FAILED: $*"; exit 1; }

cmake --preset fuzz >/dev/null || fail "configuring the fuzz preset (clang, libclang-rt-14-dev)"
cmake --build --preset fuzz || fail "building the fuzz targets"

work=$(mktemp -d "${TMPDIR:-/tmp}/sv-check-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# target  program (in build/fuzz)  seed folder  maximum input length
targets="payload_fuzz:tests/payload/fuzz/payload_fuzz:tests/payload/fuzz/seeds:4096
ulog_reader_fuzz:src/ulog/ulog_reader_fuzz:tests/ulog/corpus:8192"
ran=""
for line in $targets; do
  name=${line%%:*}; rest=${line#*:}
  program=${rest%%:*}; rest=${rest#*:}
  seeds=${rest%%:*}; max_len=${rest#*:}
  mkdir "$work/$name"
  echo "== $name: ${seconds}s on $seeds"
  if ! "$ROOT/build/fuzz/$program" -max_total_time="$seconds" -max_len="$max_len" \
         -print_final_stats=1 -artifact_prefix="$ROOT/build/fuzz/crash-$name-" \
         "$work/$name" "$ROOT/$seeds" >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log"
    fail "$name"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
  ran="$ran $name=$runs"
done
echo "fuzz: ok (${seconds}s each, runs:$ran)"
