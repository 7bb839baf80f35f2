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

# Each target with its longest input: answers fit in a few kilobytes, the layer's step
# programs in a few hundred steps, a DFU file of one small element in a few hundred bytes.
targets="tagdecoders:2048 layerreceiver:4096 ofdanswers:2048 probes:2048 dfufile:4096"
count=$(echo "$targets" | wc -w)
# libFuzzer overruns its limit by up to a second; each target gives that second back.
each=$(((seconds - count) / count))
[ "$each" -ge 1 ] || each=1

launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKD_BUILD_FUZZ=ON -DKD_BUILD_BENCH=OFF -DKD_SANITIZE=OFF $launcher >/dev/null
names=""
for entry in $targets; do
  names="$names fuzz_${entry%%:*}"
done
# shellcheck disable=SC2086
cmake --build "$build" --target $names

cd "$build"
for entry in $targets; do
  name=${entry%%:*}
  maxlen=${entry##*:}
  # The fuzzer grows its corpus in the build dir; the seeds in the source tree stay as they are.
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=""
  [ -d "$root/tests/fuzz/seeds/$name" ] && seeds="$root/tests/fuzz/seeds/$name"
  echo "== fuzz_$name for ${each} s"
  # shellcheck disable=SC2086
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz/fuzz_$name" -max_total_time="$each" -max_len="$maxlen" -print_final_stats=1 \
    "$corpus" $seeds
done
