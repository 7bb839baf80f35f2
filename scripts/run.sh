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
kd_refresh_autogen "$top" "$build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$(nproc)"

# Let a user who is not root open the register's USB interface.
rule="$top/platform/udev/60-talvir-kkt.rules"
if [ -d /etc/udev/rules.d ] && ! cmp -s "$rule" /etc/udev/rules.d/60-talvir-kkt.rules; then
  kd_sudo install -m 0644 "$rule" /etc/udev/rules.d/60-talvir-kkt.rules || true
  command -v udevadm >/dev/null 2>&1 && kd_sudo udevadm control --reload-rules 2>/dev/null || true
fi

kassadesk="$build/shell/kassadesk"
if [ "$mode" = device ]; then
  exec "$kassadesk" "$@"
fi

# Demonstration: a simulated register on loopback TCP, its state kept between runs, and a
# settings profile of its own for kassadesk, so the user's real settings are never touched.
demo="${KD_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kassadesk-demo}"
mkdir -p "$demo/config"
factory=00000042

regsim_out="$demo/regsim.out"
: > "$regsim_out"
"$build/tools/regsim/regsim" --tcp 127.0.0.1:0 --state "$demo/regsim.json" --factory-number "$factory" \
  > "$regsim_out" 2>&1 &
regsim_pid=$!
cleanup() {
  kill "$regsim_pid" 2>/dev/null || true
  wait "$regsim_pid" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^regsim: tcp 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$regsim_out" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$regsim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The register simulator did not start:" >&2
  cat "$regsim_out" >&2
  exit 1
fi
echo "Simulated register $factory on 127.0.0.1:$port (state in $demo)"

export XDG_CONFIG_HOME="$demo/config"
# Wi-Fi over TCP (interface 4, protocol 1) to 127.0.0.1 (2130706433 as a number), identified by parameter 10.
"$build/tools/kdsettings/kd-settings" Quorvane "Кассадеск" interface=4 "ID=$factory" ip=2130706433 \
  "port=$port" protocol=1
"$kassadesk" "$@"
