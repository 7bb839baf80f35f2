#!/bin/bash
# A program started as a person starts it, on a bare virtual X display (no window manager), with
# a fresh home: its window appears, it ends when the window is closed, and it has printed
# nothing on the standard error meanwhile, Qt's own X warnings included. Several starts, since
# some warnings come only now and then. The close goes after the window is mapped, so whatever
# the X server said of the requests before the map has reached the program before it.
# Usage: quietstart_xvfb.sh <program> <window title> [starts]
set -u
program=$1
title=$2
starts=${3:-4}
if [ "${4:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/xvfb.sh" 1024x768x24 bash "$0" "$program" "$title" "$starts" --inner
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/windowrun.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0
unset QT_LOGGING_RULES QT_QPA_PLATFORM
for n in $(seq 1 "$starts"); do
  "$program" 2>"$home/err" &
  pid=$!
  id=$(visible_window "$title")
  if [ -z "$id" ]; then
    kill "$pid" 2>/dev/null
    echo "start $n: no window titled $title"
    cat "$home/err"
    exit 1
  fi
  if ! close_window_and_wait "$id" "$pid"; then
    echo "start $n: the program did not end when its window was closed"
    exit 1
  fi
  wait "$pid"
  if [ -s "$home/err" ]; then
    echo "start $n: printed on the standard error:"
    cat "$home/err"
    exit 1
  fi
  echo "start $n: window $id, nothing on the standard error"
done
