#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each in turn; together
# they share the time given.
#   tests/fuzz/run-fuzz.sh [seconds=60] [build-dir=build-fuzz]
# Exits non-zero when a fuzzer finds a crash, a sanitizer report or a broken check; the input
# that did it is left in the build dir as crash-*.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}

# Each target with its longest input: answers fit in a few kilobytes, the layer's and the
# command objects' step programs in a few hundred steps, a DFU file of one small element in a
# few hundred bytes, an update manifest in two; SMTP replies and logo pictures need room past
# their bounds (a 4 KiB line, a 560-dot row). The files a user opens go up to the largest a
# .fnp may be (1 MiB and the selecting byte): a binary JSON file's faults grow with its size.
targets="tagdecoders:2048 layerreceiver:4096 ofdanswers:2048 probes:2048 dfufile:4096 files:1048577 manifest:2048
smtpreplies:8192 logo:8192 commandanswers:4096"
count=$(echo "$targets" | wc -w)
# libFuzzer overruns its limit by up to a second; each target gives that second back.
each=$(((seconds - count) / count))
[ "$each" -ge 1 ] || each=1

launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# The benches are configured too: the test command builds the rest of the tree in this folder
# (clang's compile check), on the libraries compiled here once. Line tables only: a report's
# frames need no more, and the objects and links stay small.
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKD_BUILD_FUZZ=ON -DKD_BUILD_BENCH=ON -DKD_SANITIZE=OFF -DKD_LINKER=lld $launcher >/dev/null
names=""
for entry in $targets; do
  names="$names fuzz_${entry%%:*}"
done
# shellcheck disable=SC2086
cmake --build "$build" --target $names

cd "$build"
# Leaks inside Qt itself are suppressed (tests/lsan.supp); ours are still reported. Qt has no
# frame pointers: only the slow unwinder sees the Qt frame that a suppression names. It costs
# three quarters of the runs, so only the targets that parse JSON text (Qt's leak) use it.
supp="suppressions=$root/tests/lsan.supp:print_suppressions=0"
asanFor() {
  case "$1" in
  probes | files | manifest) echo "detect_leaks=1:fast_unwind_on_malloc=0" ;;
  *) echo "detect_leaks=1" ;;
  esac
}
run() {
  name=$1
  shift
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$(asanFor "$name")" LSAN_OPTIONS="$supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$build/tests/fuzz/fuzz_$name" "$@"
}
# The files target starts from large inputs too (its regression inputs of 64 KiB to 1 MiB and a
# 64 KiB seed), so that its mutations reach that size within its share of the minute; a limit on
# each input catches a reader gone quadratic. The slow unwinder makes the 64 KiB list of suppliers
# take a second or more, several on a loaded machine (7.6 s at load 20 on 8 cores; a fixed 5 s
# failed the run there), and the fuzzer's inputs grow to 16 times that size: the limit is 20 times
# what that seed takes here and now, at least 5 s. Reading stays linear, so a quadratic reader
# still runs past it by far.
filesLimit=5
seedMs=$(run files -runs=1 "$root/tests/fuzz/seeds/files/suppliers-binary-64k" 2>&1 |
  sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p')
if [ -n "$seedMs" ] && [ $((seedMs * 20 / 1000 + 1)) -gt "$filesLimit" ]; then
  filesLimit=$((seedMs * 20 / 1000 + 1))
fi
echo "fuzz_files: $filesLimit s for each input (the 64 KiB seed took ${seedMs:-?} ms)"
optionsFor() {
  case "$1" in
  files) echo "-timeout=$filesLimit" ;;
  *) echo "" ;;
  esac
}

# The inputs kept in regressions/ first: each passes, with the suppressions.
for dir in "$root"/tests/fuzz/regressions/*/; do
  name=$(basename "$dir")
  echo "== fuzz_$name on its regression inputs"
  # shellcheck disable=SC2046
  run "$name" -runs=1 $(optionsFor "$name") "$dir"*
done
# Qt's JSON leak needs its suppression: without it, the input that shows the leak fails.
if QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$(asanFor probes)" LSAN_OPTIONS="" "$build/tests/fuzz/fuzz_probes" -runs=1 \
  "$root/tests/fuzz/regressions/probes/qt-json-duplicate-key" >/dev/null 2>&1; then
  echo "fuzz_probes no longer leaks inside Qt's JSON parser: drop its suppression from tests/lsan.supp" >&2
  exit 1
fi

for entry in $targets; do
  name=${entry%%:*}
  maxlen=${entry##*:}
  # The fuzzer grows its corpus in the build dir; the seeds in the source tree stay as they are.
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=""
  [ -d "$root/tests/fuzz/seeds/$name" ] && seeds="$root/tests/fuzz/seeds/$name"
  [ "$name" = files ] && seeds="$seeds $root/tests/fuzz/regressions/$name"
  echo "== fuzz_$name for ${each} s"
  # shellcheck disable=SC2086,SC2046
  run "$name" -max_total_time="$each" -max_len="$maxlen" $(optionsFor "$name") -print_final_stats=1 \
    "$corpus" $seeds
done
