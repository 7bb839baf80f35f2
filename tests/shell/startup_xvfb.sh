#!/bin/bash
# kassadesk started for real on a virtual X display: it opens its window titled with the
# application name, at the place and size kept in the settings store of "Quorvane"/"Кассадеск".
# With "absurd" the store holds a size far beyond the 1024x768 screen and a place off it: the
# window still opens, wholly on the screen.
# Usage: startup_xvfb.sh <path to kassadesk> [absurd]
set -u
program=$1
mode=${2:-kept}
if [ "${3:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/../support/xvfb.sh" 1024x768x24 bash "$0" "$program" "$mode" --inner
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/Quorvane"
if [ "$mode" = absurd ]; then
  pos='@Point(50000 -70000)'
  size='@Size(100000 100000)'
else
  pos='@Point(120 130)'
  size='@Size(520 440)'
fi
cat > "$home/config/Quorvane/Кассадеск.conf" <<CONF
[General]
pos=$pos
size=$size
Update=1
CONF

export XDG_CONFIG_HOME="$home/config"
export ASAN_OPTIONS=detect_leaks=0
. "$(dirname "$0")/../support/windowrun.sh"
info=$(window_run "Кассадеск" "$program")
if [ -z "$info" ]; then
  echo "no window titled Кассадеск"
  exit 1
fi
x=$(echo "$info" | awk -F: '/Absolute upper-left X/ {gsub(/ /, "", $2); print $2}')
y=$(echo "$info" | awk -F: '/Absolute upper-left Y/ {gsub(/ /, "", $2); print $2}')
w=$(echo "$info" | awk -F: '/Width/ {gsub(/ /, "", $2); print $2}')
h=$(echo "$info" | awk -F: '/Height/ {gsub(/ /, "", $2); print $2}')
echo "window at $x,$y size ${w}x$h"
if [ "$mode" = absurd ]; then
  [ "$w" -ge 200 ] && [ "$w" -le 1024 ] && [ "$h" -ge 200 ] && [ "$h" -le 768 ] &&
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ]
else
  [ "$x" = 120 ] && [ "$y" = 130 ] && [ "$w" = 520 ] && [ "$h" = 440 ]
fi
