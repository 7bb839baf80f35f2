#!/usr/bin/env bash
# Installs what is missing, builds the whole project with the sanitizers and runs every test:
# the house format, the suite under the address and undefined-behaviour sanitizers, the link,
# switching and reconnection tests under the thread sanitizer, a minute of fuzzing and the
# whole tree built with clang as well.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/deps.sh"
kd_install_packages $KD_BUILD_PACKAGES $KD_TEST_PACKAGES
kd_ensure_locale ru_RU.UTF-8
kd_ccache_env "$top"
jobs=$(nproc)

# Unformatted code fails the run before anything is built.
bash "$top/scripts/check-format.sh"

# The suite must leave the real home as it was: a stamp to compare against afterwards.
# Checked at any end, a failed build or fuzz run included: what ran before it counts too.
stamp=$(mktemp)
tsan_build=
homeCheck() {
  local rc=$? touched
  # A thread-sanitizer build still running in the background ends with the run.
  [ -z "$tsan_build" ] || kill -- "-$tsan_build" 2>/dev/null || true
  touched=$(find "$HOME/.config/Quorvane" "$HOME/.local/share/Quorvane" "$HOME/.local/share/kassadesk-demo" \
    -newer "$stamp" 2>/dev/null | head -n 5 || true)
  rm -f "$stamp"
  if [ -n "$touched" ]; then
    echo "The suite wrote into the real home:" >&2
    echo "$touched" >&2
    [ "$rc" -ne 0 ] || rc=1
  fi
  exit "$rc"
}
trap homeCheck EXIT

# Line tables are all a sanitizer's report needs (functions, files, lines); full debug information
# makes the objects five times larger and each of the few hundred test programs' links slower.
lines=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

build="$top/build-test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${lines[@]}" -DKD_SANITIZE=ON -DKD_LINKER=lld \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$jobs"

# Every decoder of outside input gets its share of a minute of fuzzing (clang, libFuzzer,
# sanitizers) on the real libraries, which that build compiles with clang, warnings as errors.
bash "$top/tests/fuzz/run-fuzz.sh" "${KD_FUZZ_SECONDS:-60}" "$top/build-fuzz" 2>&1 | tail -n 30

# The whole tree once more with clang 14, warnings as errors, in the fuzz build's folder: its
# libraries are compiled there already, so only the tests and benches are added. On six cores or
# more the suite runs there too, under that build's sanitizers (about five minutes on eight);
# with fewer it is a compile check, as the second run would not fit CI's time (KD_CLANG_SUITE=1
# asks for it, KD_CLANG_SUITE=0 leaves it out).
# On fewer than four cores a cold clang build of the tests alone would take most of CI's half
# hour, so there it runs only when asked (KD_CLANG_TREE=1).
clang_build="$top/build-fuzz"
clang_tree=${KD_CLANG_TREE:-$([ "$jobs" -ge 4 ] && echo 1 || echo 0)}
clang_suite=${KD_CLANG_SUITE:-$([ "$jobs" -ge 6 ] && echo 1 || echo 0)}
if [ "$clang_tree" = 1 ]; then
  cmake --build "$clang_build" -j "$jobs"
  [ "$clang_suite" = 1 ] || echo "The suite's clang run is left out on $jobs cores (KD_CLANG_SUITE=1 asks for it)."
else
  echo "The clang build of the tests is left out on $jobs cores (KD_CLANG_TREE=1 asks for it)."
fi

# Most tests spend their time waiting, not computing: on 2 cores, 4 at a time used 1.1 cores and
# took half as long as 2 at a time. Fewer than 4 cores run 4 tests at a time.
test_jobs=$((jobs < 4 ? 4 : jobs))
suite() {
  (
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0"
    export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd "$1" && shift && ctest --output-on-failure -j "$test_jobs" "$@"
  )
}
# The tests labelled tsan once more in a thread-sanitizer build; any report fails them. Only when
# no test filter was given (a filter names tests of the main suite). The suite mostly waits (on
# time-outs, servers and the simulator), so that tree is built meanwhile at the lowest priority:
# it takes only the processor time the tests leave (on 2 cores this saves minutes).
tsan="$top/build-tsan"
tsan_log="$build/tsan-build.log"
if [ "$#" -eq 0 ]; then
  cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${lines[@]}" -DKD_TSAN=ON -DKD_BUILD_BENCH=OFF -DKD_LINKER=lld \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  # In a process group of its own, so that an early end stops its compilers too.
  setsid nice -n 19 cmake --build "$tsan" -j "$jobs" --target kd_tsan_tests >"$tsan_log" 2>&1 &
  tsan_build=$!
fi

status=0
suite "$build" "$@" || status=$?
if [ "$clang_suite" = 1 ] && [ "$clang_tree" = 1 ]; then
  suite "$clang_build" "$@" || status=$?
fi

if [ -n "$tsan_build" ]; then
  built=0
  wait "$tsan_build" || built=$?
  tsan_build=
  if [ "$built" -eq 0 ]; then
    (cd "$tsan" && ctest --output-on-failure -j "$jobs" -L tsan) || status=$?
  else
    tail -n 40 "$tsan_log" >&2
    echo "The thread-sanitizer build failed (the whole output: $tsan_log)." >&2
    status=1
  fi
fi

exit "$status"
