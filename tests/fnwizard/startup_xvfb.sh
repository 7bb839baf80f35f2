#!/bin/bash
# nakopa started for real on a virtual X display, on its own and after a hand-over: its window
# appears titled as it should, 600 by 700 pixels.
# Usage: startup_xvfb.sh <path to nakopa>
set -u
program=$1
if [ "${2:-}" != "--inner" ]; then
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$program" --inner
fi
title="Сервисная программа для ФР Тальвир версия ФФД 1.05"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config"
export ASAN_OPTIONS=detect_leaks=0

check() {
  "$program" "$@" &
  local pid=$!
  local info=""
  for _ in $(seq 1 100); do
    info=$(xwininfo -name "$title" 2>/dev/null) && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -z "$info" ]; then
    echo "no window titled $title (arguments: $*)"
    return 1
  fi
  local w h
  w=$(echo "$info" | awk -F: '/Width/ {gsub(/ /, "", $2); print $2}')
  h=$(echo "$info" | awk -F: '/Height/ {gsub(/ /, "", $2); print $2}')
  echo "arguments: $* -> window ${w}x$h"
  [ "$w" = 600 ] && [ "$h" = 700 ]
}

# A port that is not there: the wizard opens at the operation page all the same.
check && check kassadesk /dev/nonexistent "Тальвир-77Ф" 00000001
