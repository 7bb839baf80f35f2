#!/usr/bin/env bash
# Installs what is missing, builds, and starts kassadesk.
#   scripts/run.sh            kassadesk connected to a simulated register (no hardware needed)
#   scripts/run.sh --device   kassadesk alone, with your own settings, for a real register
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/deps.sh"

mode=demo
if [ "${1:-}" = "--device" ]; then
  mode=device
  shift
fi

kd_install_packages $KD_BUILD_PACKAGES
kd_ccache_env "$top"

build="${KD_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$(nproc)"

# Let a user who is not root open the register's USB interface.
rule="$top/hotplug/udev/60-talvir-kkt.rules"
if [ -d /etc/udev/rules.d ] && ! cmp -s "$rule" /etc/udev/rules.d/60-talvir-kkt.rules; then
  kd_sudo install -m 0644 "$rule" /etc/udev/rules.d/60-talvir-kkt.rules || true
  command -v udevadm >/dev/null 2>&1 && kd_sudo udevadm control --reload-rules 2>/dev/null || true
fi

kassadesk="$build/shell/kassadesk"
if [ "$mode" = device ]; then
  exec "$kassadesk" "$@"
fi

exec bash "$top/scripts/demo.sh" "$build" "$@"
