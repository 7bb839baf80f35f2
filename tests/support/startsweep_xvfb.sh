#!/bin/bash
# A program started for real on a virtual X display, with files of the person's own beside each of
# its own files in its data folders ("<name>.backup" and "<name>.v10234", both starting as the
# file does, and an empty "<name>.abcdef") and beside each a save of its own cut off by the
# program's end. Once its window is up, what the cut saves left is gone, and the person's files
# are as they were, byte for byte.
# Usage: startsweep_xvfb.sh <program> <window title> <cut-save helper> <file under the home>...
set -u
program=$1
title=$2
cutsave=$3
shift 3
if [ "${KD_SWEEP_INNER:-}" != 1 ]; then
  KD_SWEEP_INNER=1 exec bash "$(dirname "$0")/xvfb.sh" 1024x768x24 bash "$0" "$program" "$title" "$cutsave" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" ASAN_OPTIONS=detect_leaks=0
# kassadesk looks for no update of itself.
mkdir -p "$XDG_CONFIG_HOME/Quorvane"
printf '[General]\nUpdate=1\n' >"$XDG_CONFIG_HOME/Quorvane/Кассадеск.conf"

leftovers=()
for file in "$@"; do
  path="$work/home/$file"
  mkdir -p "$(dirname "$path")" "$(dirname "$work/kept/$file")"
  printf 'qbjs\001\000\000\000 сохранённый список' >"$path"
  cp "$path" "$path.backup"
  { cat "$path"; printf ' версия 10234'; } >"$path.v10234"
  : >"$path.abcdef"
  before=$(ls -A "$(dirname "$path")")
  # Ended by the file-size limit amid the save, as a power cut would end it.
  { "$cutsave" "$path" 7; } 2>/dev/null && { echo "the cut save of $file ended by itself"; exit 1; }
  # What it left, checked after the start: one file.
  left=$(comm -13 <(echo "$before") <(ls -A "$(dirname "$path")"))
  leftovers+=("$(dirname "$path")/$left")
  for kept in .backup .v10234 .abcdef; do
    cp "$path$kept" "$work/kept/$file$kept"
  done
done

. "$(dirname "$0")/windowrun.sh"
info=$(WINDOW_RUN_LOG="$work/log" window_run "$title" "$program")
[ -n "$info" ] || { echo "no window titled $title"; cat "$work/log"; exit 1; }

status=0
for file in "$@"; do
  for kept in .backup .v10234 .abcdef; do
    cmp -s "$work/home/$file$kept" "$work/kept/$file$kept" || { echo "$file$kept removed or changed"; status=1; }
  done
done
for left in "${leftovers[@]}"; do
  # None leaves the folder's own name, several a name with line breaks.
  if [ -d "$left" ] || [[ "$left" == *$'\n'* ]]; then
    echo "a cut save did not leave one file: '${left##*/}'"
    status=1
  elif [ -e "$left" ]; then
    echo "$left is still there"
    status=1
  fi
done
[ "$status" = 0 ] && echo "only the leftovers of cut saves went: ${leftovers[*]##*/}"
exit "$status"
