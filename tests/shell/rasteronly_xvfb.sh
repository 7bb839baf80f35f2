#!/bin/bash
# A program started for real on a virtual X display draws its windows without OpenGL: once its
# window is up, neither Qt's GL integration for X nor a GL driver is loaded in it (the first window
# it shows would have loaded them).
# Usage: rasteronly_xvfb.sh <program> <window title>
set -u
program=$1
title=$2
if [ "${3:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/../support/xvfb.sh" 1024x768x24 bash "$0" "$program" "$title" --inner
fi
export ASAN_OPTIONS=detect_leaks=0
"$program" 2>/dev/null >&2 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
shown=no
# A loaded machine with a sanitizer build may take a while to show the window.
for _ in $(seq 1 600); do
  if xwininfo -name "$title" >/dev/null 2>&1; then
    shown=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$shown" != yes ]; then
  echo "no window titled $title"
  exit 1
fi
loaded=$(awk '{ print $6 }' "/proc/$pid/maps" | grep -E '/xcbglintegrations/|/dri/[^/]*_dri\.so$' | sort -u)
if [ -n "$loaded" ]; then
  echo "OpenGL loaded for the window:"
  echo "$loaded"
  exit 1
fi
echo "no OpenGL loaded"
