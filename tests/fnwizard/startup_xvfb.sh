#!/bin/bash
# nakopa started for real on a virtual X display, found and driven with xdotool: on its own and
# after a hand-over its window appears, titled as it should and 600 by 700 pixels, at the page
# the arguments ask for (page 0, or page 3 without Back after the four hand-over arguments);
# Escape leaves it open; closed with the window's close button, it starts kassadesk from its own
# folder, without arguments, and ends.
# Usage: startup_xvfb.sh <path to nakopa> <path to the argument-recording stand-in>
set -u
program=$1
recorder=$2
if [ "${3:-}" != "--inner" ]; then
  exec bash "$(dirname "$0")/../support/xvfb.sh" 1024x768x24 bash "$0" "$program" "$recorder" --inner
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/windowrun.sh"
title="Сервисная программа для ФР Тальвир версия ФФД 1.05"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export ASAN_OPTIONS=detect_leaks=0
# The wizard tells the page it shows, and whether Back is offered there.
export QT_LOGGING_RULES="nakopa.wizard.info=true"
# nakopa with a stand-in kassadesk beside it.
mkdir "$work/bin"
cp "$program" "$work/bin/nakopa"
cp "$recorder" "$work/bin/kassadesk"
export KD_RECORDARGS_FILE="$work/kassadesk-args"

# Runs nakopa with the arguments, checks its window and page, closes it, and checks what it started.
run() {
  local expect_kassadesk=$1 expect_page=$2
  shift 2
  rm -f "$KD_RECORDARGS_FILE"
  "$work/bin/nakopa" "$@" 2>"$work/log" &
  local pid=$!
  local id
  id=$(visible_window "$title")
  if [ -z "$id" ]; then
    kill "$pid" 2>/dev/null
    echo "no window titled $title (arguments: $*)"
    cat "$work/log"
    return 1
  fi
  local geometry
  geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry:/ {print $2}')
  echo "arguments: $* -> window $geometry"
  for _ in $(seq 1 600); do
    grep -q "page " "$work/log" && break
    sleep 0.1
  done
  local page
  page=$(grep -o "page [0-9]* with[a-z ]*Back" "$work/log" | head -n 1)
  echo "arguments: $* -> $page"
  # Escape on the page: the wizard stays open.
  xdotool windowfocus "$id"
  sleep 0.3
  xdotool key Escape
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { echo "Escape closed nakopa"; return 1; }
  [ -n "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)" ] || { echo "Escape hid the window"; return 1; }
  if ! close_window_and_wait "$id" "$pid"; then
    echo "nakopa did not end when its window was closed"
    return 1
  fi
  wait "$pid" || { echo "nakopa ended with an error"; return 1; }
  [ "$geometry" = 600x700 ] || { echo "window is $geometry, not 600x700"; return 1; }
  [ "$page" = "$expect_page" ] || { echo "expected $expect_page"; return 1; }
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
run no "page 0 without Back" &&
  run yes "page 3 without Back" kassadesk /dev/nonexistent "Тальвир-77Ф" 00000001 &&
  run yes "page 0 without Back" kassadesk
