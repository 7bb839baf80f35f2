#!/bin/bash
# A program that holds secrets (the register's e-mail password) opts out of core dumps as it
# starts: read back from the running program once its window is up. Its core file limit is 0
# (the soft one: the hard one stays for the programs it starts), and it is not dumpable: the kernel then gives its /proc files to root rather than to the user
# it runs as. That shows only for a user other than root, so as root the program runs as nobody.
# Usage: nocoredumps_xvfb.sh <program> <window title>
set -u
program=$1
title=$2
if [ "${3:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/xvfb.sh" 1024x768x24 bash "$0" "$program" "$title" --inner
fi
. "$(dirname "$0")/windowrun.sh"
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
pid=""
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The sanitizers would lower the core limit themselves; the program must do it on its own.
export ASAN_OPTIONS=detect_leaks=0:disable_coredump=0
unset QT_LOGGING_RULES QT_QPA_PLATFORM
# A limit the program has to lower, where the shell may raise it.
ulimit -S -c "$(ulimit -H -c)" 2>/dev/null
run=("$program")
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$home"
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups "$program")
fi
"${run[@]}" 2>"$home/err" &
pid=$!
id=$(visible_window "$title")
if [ -z "$id" ]; then
  echo "no window titled $title"
  cat "$home/err"
  exit 1
fi
state=$(awk '/^State:/ {print $2}' "/proc/$pid/status")
uid=$(awk '/^Uid:/ {print $2}' "/proc/$pid/status")
owner=$(stat -c %u "/proc/$pid/environ")
core=$(awk '/^Max core file size/ {print $5, $6}' "/proc/$pid/limits")
echo "running as $uid, state $state; /proc files owned by $owner; core file limit (soft hard): $core"
status=0
if [ "$state" = Z ] || [ "$uid" = 0 ]; then
  echo "the program is not running as a user other than root"
  status=1
fi
if [ "$owner" = "$uid" ]; then
  echo "the program is dumpable"
  status=1
fi
if [ "${core% *}" != 0 ]; then
  echo "the program may write a core file"
  status=1
fi
# Only its own limit: the programs it starts may raise theirs again.
if [ "${core#* }" = 0 ] && [ "$(ulimit -H -c)" != 0 ]; then
  echo "the program lowered the hard limit, which every program it starts inherits"
  status=1
fi
if ! kill "$pid" 2>/dev/null; then
  echo "the program ended before it was read"
  status=1
fi
wait "$pid" 2>/dev/null
pid=""
exit "$status"
