#!/usr/bin/env bash
# Hand-overs between kassadesk and nakopa, again and again, on a busy machine: by hand, not a
# ctest (it takes minutes). On a virtual X display of its own, against the simulator over
# simulated USB (scripts/demo.sh), with two busy loops beside it, it presses «Сервис ФН» in
# kassadesk and closes nakopa, ROUNDS times each way, and counts:
#   up       hand-overs after which the other program's window showed and the first one had gone
#   none     times that neither program was running (the register let go, nothing on the screen)
#   zombies  ended programs of ours not reaped by the one that started them
# A hand-over whose other program does not show within a minute counts as not up; the round
# goes on from whatever program is left.
#   tests/scripts/handoverstress_xvfb.sh BUILD_DIR [ROUNDS]     (100 rounds when not given)
# Needs Xvfb, xdotool and python3 (with libX11).
set -uo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-100}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
kassadesk="$build/shell/kassadesk"
nakopa="$build/shell/nakopa"
work=$(mktemp -d)
demo="$work/demo"
export KD_DEMO_DIR="$demo"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM XDG_CONFIG_HOME XDG_DATA_HOME
export HOME="$work"

# Where «Сервис ФН» stands in the demonstration's kassadesk window (1100 by 720 pixels).
service_x=112
service_y=387

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r number <&3 || { echo "Xvfb named no display" >&2; exit 1; }
export DISPLAY=":$number"

busy=()
for _ in 1 2; do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

bash "$source_dir/scripts/demo.sh" "$build" > "$work/demo.out" 2>&1 &
demo_pid=$!

failed=0
finish() {
  kill "$demo_pid" 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  kill "${busy[@]}" "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  # What the programs printed stays for a look when a round went wrong.
  if [ "$failed" -eq 0 ]; then rm -rf "$work"; else echo "their output: $work/demo.out" >&2; fi
}
trap finish EXIT

# This demonstration's programs: the file they run and the folder in their environment.
programs_of() {
  local dir
  for dir in /proc/[0-9]*; do
    [ "$dir/exe" -ef "$1" ] || continue
    { tr '\0' '\n' < "$dir/environ"; } 2>/dev/null | grep -qxF "KD_DEMO_DIR=$demo" && echo "${dir#/proc/}"
  done
}
window_of() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
# Zombies among the children of this demonstration's programs, and of the programs themselves.
zombies() {
  local count=0 pid state
  for pid in $(programs_of "$kassadesk") $(programs_of "$nakopa"); do
    for state in $(ps -o stat= --ppid "$pid" 2>/dev/null); do
      case "$state" in Z*) count=$((count + 1)) ;; esac
    done
    case "$(ps -o stat= -p "$pid" 2>/dev/null)" in Z*) count=$((count + 1)) ;; esac
  done
  echo "$count"
}

none=0
zombie_count=0
# Waits (a minute at most) until the window titled $2 shows and no process of program $1 (the
# one that handed over, by its id $3) is left; counts the moments when neither program ran.
wait_up() {
  local title=$2 old=$3 seen_none=0 i
  for i in $(seq 1 600); do
    # The demonstration ends once it finds neither program twice, half a second apart.
    if ! kill -0 "$demo_pid" 2>/dev/null; then none=$((none + 1)); return 1; fi
    if [ -z "$(programs_of "$kassadesk")$(programs_of "$nakopa")" ]; then
      # Twice in a row: a program just started may not have been exec'd yet.
      seen_none=$((seen_none + 1))
      if [ "$seen_none" -eq 2 ]; then none=$((none + 1)); return 1; fi
    else
      seen_none=0
    fi
    if [ -n "$(window_of "$title")" ] && ! kill -0 "$old" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A hand-over that did not come up: what runs, what shows, what was printed last.
report() {
  failed=1
  echo "round $round, $1: not up. kassadesk: $(programs_of "$kassadesk" | tr '\n' ' ')nakopa: $(programs_of "$nakopa" | tr '\n' ' ')" >&2
  xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sed 's/^/  window: /' >&2
  tail -n 5 "$work/demo.out" | sed 's/^/  printed: /' >&2
}

kassadesk_title="Кассадеск"
nakopa_title="Сервисная программа для ФР Тальвир версия ФФД 1.05"
up_there=0
up_back=0
for _ in $(seq 1 600); do [ -n "$(window_of "$kassadesk_title")" ] && break; sleep 0.1; done
for round in $(seq 1 "$rounds"); do
  window=$(window_of "$kassadesk_title")
  old=$(programs_of "$kassadesk" | head -n 1)
  if [ -n "$window" ] && [ -n "$old" ]; then
    # The register joined first, as a person would wait for it.
    sleep 1
    xdotool mousemove --window "$window" "$service_x" "$service_y" click 1
    if wait_up nakopa "$nakopa_title" "$old"; then up_there=$((up_there + 1)); else report "kassadesk->nakopa"; fi
  fi
  zombie_count=$((zombie_count + $(zombies)))
  window=$(window_of "$nakopa_title")
  old=$(programs_of "$nakopa" | head -n 1)
  if [ -n "$window" ] && [ -n "$old" ]; then
    sleep 1
    python3 "$source_dir/tests/support/closewindow.py" "$window"
    if wait_up kassadesk "$kassadesk_title" "$old"; then up_back=$((up_back + 1)); else report "nakopa->kassadesk"; fi
  fi
  zombie_count=$((zombie_count + $(zombies)))
  echo "round $round: up kassadesk->nakopa $up_there, nakopa->kassadesk $up_back, none $none, zombies $zombie_count"
  if [ -z "$(programs_of "$kassadesk")$(programs_of "$nakopa")" ]; then
    echo "no program left: the demonstration ended" >&2
    break
  fi
done
echo "rounds $rounds: up kassadesk->nakopa $up_there, nakopa->kassadesk $up_back, no program left $none, zombies $zombie_count"
