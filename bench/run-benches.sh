#!/bin/bash
# Runs every bench of a Release build and prints their figures as one table.
#   bench/run-benches.sh [BUILD_FOLDER]     (default build-bench)
# Each bench prints lines "FIGURE<TAB>name<TAB>measured<TAB>baseline<TAB>ratio<TAB>goal".
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/codec/bench_codec" | tee -a "$out"
"$build/bench/wire/bench_wire" | tee -a "$out"
"$build/bench/dfu/bench_dfu" | tee -a "$out"
QT_QPA_PLATFORM=offscreen "$build/bench/fnwizard/bench_fnwizard" | tee -a "$out"
bash "$here/tests/support/xvfb.sh" 1280x1024x24 "$build/bench/startup/bench_startup" | tee -a "$out"
echo
echo "Summary (medians of alternating repetitions; ratio = measured / baseline, rates: measured / bare)"
grep '^FIGURE' "$out" | cut -f2- |
  awk -F'\t' 'BEGIN { printf "| %-72s | %-38s | %-20s | %7s | %-16s |\n", "figure", "measured", "baseline", "ratio", "goal";
                     printf "|%s|%s|%s|%s|%s|\n", "---", "---", "---", "---", "---" }
              { printf "| %-72s | %-38s | %-20s | %7s | %-16s |\n", $1, $2, $3, $4, $5 }'
