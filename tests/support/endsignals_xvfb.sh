#!/bin/bash
# A program ended from outside (SIGTERM from a log-out or `kill`, SIGINT from Ctrl+C, SIGHUP from
# a closed terminal) ends as when its window is closed: its close path runs (a window that keeps
# its geometry writes it) and it exits with status 0, for each of the three signals.
# Usage: endsignals_xvfb.sh <program> <window title> [settings file name whose "size" the close writes]
set -u
program=$1
title=$2
settings=${3:-}
if [ "${4:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/xvfb.sh" 1024x768x24 bash "$0" "$program" "$title" "$settings" --inner
fi
. "$(dirname "$0")/windowrun.sh"
# With job control a background program keeps SIGINT as a terminal would deliver it: a script
# without it starts background programs with SIGINT ignored, and an ignored signal stays ignored.
set -m
home=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null; rm -rf "$home"' EXIT
unset QT_LOGGING_RULES QT_QPA_PLATFORM
export ASAN_OPTIONS=detect_leaks=0
status=0
for signal in TERM INT HUP; do
  rm -rf "${home:?}"/*
  export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  "$program" 2>"$home/err" &
  pid=$!
  id=$(visible_window "$title")
  if [ -z "$id" ]; then
    echo "SIG$signal: no window titled $title"
    cat "$home/err"
    exit 1
  fi
  kill -s "$signal" "$pid"
  ended=""
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
  done
  if [ -z "$ended" ]; then
    echo "SIG$signal: the program still runs 30 s after the signal"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
    status=1
    continue
  fi
  wait "$pid"
  code=$?
  pid=""
  if [ "$code" -ne 0 ]; then
    echo "SIG$signal: exit status $code, not 0"
    cat "$home/err"
    status=1
  fi
  if [ -n "$settings" ] && ! grep -q '^size=' "$XDG_CONFIG_HOME/Quorvane/$settings" 2>/dev/null; then
    echo "SIG$signal: the window's geometry was not saved (no size in $settings)"
    status=1
  fi
  echo "SIG$signal: exit status $code"
done
exit "$status"
