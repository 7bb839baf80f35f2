#!/bin/sh
# Builds the decoder fuzz target with clang (libFuzzer, ASan, UBSan) and runs it.
#   tests/fuzz/run-fuzz.sh [seconds=60] [build-dir=build-fuzz]
# Exits non-zero when the fuzzer finds a crash, a sanitizer report or a broken check;
# the input that did it is left in the build dir as crash-*.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}

launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKD_BUILD_FUZZ=ON -DKD_BUILD_BENCH=OFF -DKD_SANITIZE=OFF $launcher >/dev/null
cmake --build "$build" --target fuzz_tagdecoders

# The fuzzer grows its corpus in the build dir; the seeds in the source tree stay as they are.
corpus="$build/fuzz-corpus/tagdecoders"
mkdir -p "$corpus"
cd "$build"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/fuzz_tagdecoders" -max_total_time="$seconds" -max_len=2048 -print_final_stats=1 \
  "$corpus" "$root/tests/fuzz/seeds"
