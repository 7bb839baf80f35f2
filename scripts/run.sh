#!/usr/bin/env bash
# Installs what is missing, builds, and starts kassadesk.
#   scripts/run.sh            kassadesk connected to a simulated register (no hardware needed)
#   scripts/run.sh --device   kassadesk alone, with your own settings, for a real register
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  cat <<'EOF'
Usage: scripts/run.sh [--device] [kassadesk options]
Installs the Debian packages that are missing, builds in build/ (or $KD_BUILD_DIR) and starts
kassadesk.
  (no option)   kassadesk connected to a simulated register (no hardware needed)
  --device      kassadesk alone, with your own settings, for a real register
  -h, --help    print this text and exit, without building
A real register on USB needs the udev rule, installed once:
  sudo install -m 0644 hotplug/udev/60-talvir-kkt.rules /etc/udev/rules.d/
EOF
}

mode=demo
case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  --device)
    mode=device
    shift
    ;;
esac

. "$top/scripts/deps.sh"
kd_install_packages $KD_BUILD_PACKAGES
kd_ccache_env "$top"

build="${KD_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$(nproc)"

kassadesk="$build/shell/kassadesk"
if [ "$mode" = device ]; then
  exec "$kassadesk" "$@"
fi

exec bash "$top/scripts/demo.sh" "$build" "$@"
