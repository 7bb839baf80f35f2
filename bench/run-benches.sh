#!/bin/bash
# Runs every bench of a Release build and prints their figures as one table.
#   bench/run-benches.sh [BUILD_FOLDER]     (default build-bench)
# KD_BENCH_IDLE_SECONDS (default 30) is how long each idle row watches; KD_BENCH_REPETITIONS
# overrides every bench's repetitions; both are for a quicker look.
# Each bench prints lines "FIGURE<TAB>name<TAB>measured<TAB>baseline<TAB>ratio<TAB>goal<TAB>met?".
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/codec/bench_codec" | tee -a "$out"
"$build/bench/wire/bench_wire" | tee -a "$out"
"$build/bench/dfu/bench_dfu" | tee -a "$out"
QT_QPA_PLATFORM=offscreen "$build/bench/fnwizard/bench_fnwizard" | tee -a "$out"
QT_QPA_PLATFORM=offscreen "$build/bench/pages/bench_pages" | tee -a "$out"
bash "$here/tests/support/xvfb.sh" 1280x1024x24 "$build/bench/startup/bench_startup" | tee -a "$out"
# kassadesk over simulated USB: the register's loss told, its idle wake-ups.
bash "$here/tests/support/xvfb.sh" 1280x1024x24 "$build/bench/usblink/bench_usblink" | tee -a "$out"
echo
echo "Summary (medians of alternating repetitions, IQR = interquartile range; ratio = measured / baseline,"
echo "rates: measured / baseline, idle rows: wake-ups a second; met? against the goal, NO when not)"
grep '^FIGURE' "$out" | cut -f2- |
  awk -F'\t' 'BEGIN { printf "| %s | %s | %s | %s | %s | %s |\n", "figure", "measured", "baseline", "ratio", "goal", "met?";
                     printf "|%s|%s|%s|%s|%s|%s|\n", "---", "---", "---", "---:", "---", "---" }
              { printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6 }'
unmet=$(grep '^FIGURE' "$out" | awk -F'\t' '$7 == "NO"' | wc -l)
echo
echo "Goals not met: $unmet"
