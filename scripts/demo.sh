#!/usr/bin/env bash
# Starts kassadesk from a build folder on a simulated register: the simulator on loopback TCP
# with its state kept between runs, kassadesk with a settings profile of its own pointed at it.
# Both stop together.   scripts/demo.sh BUILD_DIR [kassadesk arguments]
set -euo pipefail
build="$1"
shift
kassadesk="$build/shell/kassadesk"

# Demonstration: a simulated register on loopback TCP, its state kept between runs, and a
# settings profile of its own for kassadesk, so the user's real settings are never touched.
demo="${KD_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kassadesk-demo}"
mkdir -p "$demo/config"
factory=00000042

regsim_out="$demo/regsim.out"
: > "$regsim_out"
"$build/tools/regsim/regsim" --tcp 127.0.0.1:0 --state "$demo/regsim.json" --factory-number "$factory" \
  ${KD_REGSIM_CONTROL:+--control "$KD_REGSIM_CONTROL"} > "$regsim_out" 2>&1 &
regsim_pid=$!
echo "$regsim_pid" > "$demo/regsim.pid"
kassadesk_pid=""
# Nothing is left running when the program exits or this script is stopped.
cleanup() {
  [ -n "$kassadesk_pid" ] && kill "$kassadesk_pid" 2>/dev/null || true
  kill "$regsim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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
echo "What it prints goes to its paper tape: tail -f $demo/tape.txt"

export XDG_CONFIG_HOME="$demo/config"
# Wi-Fi over TCP (interface 4, protocol 1) to 127.0.0.1 (2130706433 as a number), identified by parameter 10.
"$build/tools/kdsettings/kd-settings" Quorvane "Кассадеск" interface=4 "ID=$factory" ip=2130706433 \
  "port=$port" protocol=1
# A first demonstration opens large enough for the whole task panel; later runs keep the user's size.
conf="$XDG_CONFIG_HOME/Quorvane/Кассадеск.conf"
if ! grep -q '^size=' "$conf" 2>/dev/null; then
  "$build/tools/kdsettings/kd-settings" Quorvane "Кассадеск" "pos=@Point(60 40)" "size=@Size(1100 720)"
fi
"$kassadesk" "$@" &
kassadesk_pid=$!
echo "$kassadesk_pid" > "$demo/kassadesk.pid"
status=0
wait "$kassadesk_pid" || status=$?
exit "$status"
