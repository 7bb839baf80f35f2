#!/bin/bash
# Runs a command on a virtual X display of its own. The server names its display itself
# (-displayfd), so tests started side by side never pick the same number, as "xvfb-run -a"
# can when two start at once. It never resets: a server that regenerates when its last client
# leaves refuses the next program started in that moment, which then aborts.
# Usage: xvfb.sh <width>x<height>x<depth> <command> [arguments...]
set -u
screen=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 1 600); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
status=$?
exit "$status"
