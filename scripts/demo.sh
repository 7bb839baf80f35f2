#!/usr/bin/env bash
# Starts kassadesk from a build folder on a simulated register: the simulator on simulated USB
# (and loopback TCP) with its state kept between runs, kassadesk with a settings profile of its
# own pointed at it. kassadesk and nakopa hand the register to each other; the simulator stops
# when neither of them runs any more.   scripts/demo.sh BUILD_DIR [kassadesk arguments]
set -euo pipefail
# By its full path: the programs start each other in their own folder, where a relative library
# path would lead nakopa to the system's libusb and the real bus instead of this register.
build=$(cd "$1" && pwd)
shift
kassadesk="$build/shell/kassadesk"

# Demonstration: a simulated register on simulated USB and loopback TCP, its state kept between
# runs, and settings and data folders of their own for kassadesk and nakopa, so the user's real
# settings and files are never touched.
demo="${KD_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kassadesk-demo}"
mkdir -p "$demo/config"
factory=00000042

regsim_out="$demo/regsim.out"
: > "$regsim_out"
# Both programs load the stand-in libusb, which reaches this register through its USB socket.
# Firmware 2.x: nakopa serves registers from 2.1 up to 3.0.
export REGSIM_USB_SOCKET="$demo/usb.sock"
# No udev event comes for it: the programs watch the socket itself for the register's going.
export KD_USB_BUS_SOCKET="$REGSIM_USB_SOCKET"
"$build/tools/regsim/regsim" --tcp 127.0.0.1:0 --usb-socket "$REGSIM_USB_SOCKET" --firmware 2.5 \
  --state "$demo/regsim.json" --factory-number "$factory" \
  ${KD_REGSIM_CONTROL:+--control "$KD_REGSIM_CONTROL"} > "$regsim_out" 2>&1 &
regsim_pid=$!
echo "$regsim_pid" > "$demo/regsim.pid"
# The firmware page's DFU service loads the stand-in libusb-1.0, which offers this register's
# boot loader when it runs it (test 3, or kill -USR1 as by hand) and never the real USB bus.
export LD_LIBRARY_PATH="$build/tools/regsim/usbstub:$build/tools/regsim/dfustub${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# kassadesk and nakopa start each other detached, so they are not this script's children: they
# are known by this run's mark in their environment and by being one of the two programs.
export KD_DEMO_RUN="$$-$(date +%s%N)"
nakopa="$build/shell/nakopa"
demo_programs() {
  local dir
  for dir in /proc/[0-9]*; do
    # -ef compares the files themselves, without a process started for each entry.
    [ "$dir/exe" -ef "$kassadesk" ] || [ "$dir/exe" -ef "$nakopa" ] || continue
    # A process may end between the look and the read: the shell's own word of it stays quiet too.
    { tr '\0' '\n' < "$dir/environ"; } 2>/dev/null | grep -qxF "KD_DEMO_RUN=$KD_DEMO_RUN" && echo "${dir#/proc/}"
  done
  return 0
}
# Nothing is left running when the programs exit or this script is stopped.
cleanup() {
  local pid
  for pid in $(demo_programs); do
    kill "$pid" 2>/dev/null || true
  done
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
echo "Simulated register $factory on simulated USB and on 127.0.0.1:$port (state in $demo)"
echo "What it prints goes to its paper tape: tail -f $demo/tape.txt"
echo "Firmware to flash: $build/tools/dfuwriter/dfuwriter FILE.dfu 2.6; its update mode: kill -USR1 $regsim_pid"
echo "No firmware update server runs here: «Поиск обновлений» says that nothing answers at 127.0.0.1:8080"
echo "(the register's «Параметры обновления ПО ККТ»); «Установить обновления из файла» flashes a file."

export XDG_CONFIG_HOME="$demo/config"
# Backups, the ОФД directory, the supplier list and firmware downloads stay in the demonstration's
# folder too, never among the person's own data.
export XDG_DATA_HOME="$demo/data"
mkdir -p "$XDG_DATA_HOME"
# USB (interface 2), identified by parameter 10; the Wi-Fi settings (TCP, protocol 1, to 127.0.0.1,
# 2130706433 as a number) are there for a switch in the connection wizard.
"$build/tools/kdsettings/kd-settings" Quorvane "Кассадеск" interface=2 "ID=$factory" ip=2130706433 \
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
# A hand-over: kassadesk has started nakopa and quit; nakopa starts kassadesk again when it ends.
# A program just started may not have exec'd yet: it must be missing twice in a row.
missing=0
while [ "$missing" -lt 2 ]; do
  sleep 0.5
  if [ -n "$(demo_programs)" ]; then missing=0; else missing=$((missing + 1)); fi
done
exit "$status"
