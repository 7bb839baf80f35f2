#!/usr/bin/env bash
# Installs what is missing, builds kassadesk and starts it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/deps.sh"
kd_install_packages $KD_BUILD_PACKAGES
kd_ccache_env "$top"

build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$(nproc)"

if [ -x "$build/shell/kassadesk" ]; then
  exec "$build/shell/kassadesk" "$@"
fi
echo "Built the libraries in $build; the kassadesk program itself is not part of the tree yet."
