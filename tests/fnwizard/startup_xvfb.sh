#!/bin/bash
# nakopa started for real on a virtual X display: on its own and after a hand-over its window
# appears, titled as it should and 600 by 700 pixels; closed with the window's close button,
# it starts kassadesk from its own folder, without arguments, and ends.
# Usage: startup_xvfb.sh <path to nakopa> <path to the argument-recording stand-in>
set -u
program=$1
recorder=$2
if [ "${3:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/../support/xvfb.sh" 1024x768x24 bash "$0" "$program" "$recorder" --inner
fi
here=$(cd "$(dirname "$0")" && pwd)
title="Сервисная программа для ФР Тальвир версия ФФД 1.05"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export ASAN_OPTIONS=detect_leaks=0
# nakopa with a stand-in kassadesk beside it.
mkdir "$work/bin"
cp "$program" "$work/bin/nakopa"
cp "$recorder" "$work/bin/kassadesk"
export KD_RECORDARGS_FILE="$work/kassadesk-args"

window_of() {
  local info=""
  # A loaded machine with a sanitizer build may take a while: waits of up to a minute.
  for _ in $(seq 1 600); do
    info=$(xwininfo -name "$title" 2>/dev/null) && break
    sleep 0.1
  done
  echo "$info"
}

# Runs nakopa with the arguments, closes its window, and checks what it started.
run() {
  local expect_kassadesk=$1
  shift
  rm -f "$KD_RECORDARGS_FILE"
  "$work/bin/nakopa" "$@" &
  local pid=$!
  local info
  info=$(window_of)
  if [ -z "$info" ]; then
    kill "$pid" 2>/dev/null
    echo "no window titled $title (arguments: $*)"
    return 1
  fi
  local id w h
  id=$(echo "$info" | awk '/Window id:/ {print $4}')
  w=$(echo "$info" | awk -F: '/Width/ {gsub(/ /, "", $2); print $2}')
  h=$(echo "$info" | awk -F: '/Height/ {gsub(/ /, "", $2); print $2}')
  echo "arguments: $* -> window ${w}x$h"
  python3 "$here/closewindow.py" "$id"
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "nakopa did not end when its window was closed"
    return 1
  fi
  wait "$pid" || { echo "nakopa ended with an error"; return 1; }
  [ "$w" = 600 ] && [ "$h" = 700 ] || return 1
  if [ "$expect_kassadesk" = yes ]; then
    for _ in $(seq 1 600); do
      [ -e "$KD_RECORDARGS_FILE" ] && break
      sleep 0.1
    done
    [ -e "$KD_RECORDARGS_FILE" ] || { echo "kassadesk was not started"; return 1; }
    [ ! -s "$KD_RECORDARGS_FILE" ] || { echo "kassadesk got arguments"; return 1; }
  else
    [ ! -e "$KD_RECORDARGS_FILE" ] || { echo "something was started"; return 1; }
  fi
}

# A port that is not there: the wizard opens at the operation page all the same.
run no && run yes kassadesk /dev/nonexistent "Тальвир-77Ф" 00000001 && run yes kassadesk
