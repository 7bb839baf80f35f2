# Sourced by the scripts that start a program on a virtual display.
# window_run <title> <command> [arguments...]: starts the command, waits until a window with that
# title is on the display, ends the command, and prints xwininfo's description of the window
# (nothing when none came). The command's error output goes to $WINDOW_RUN_LOG when set.
window_run() {
  local title=$1
  shift
  # Its output too goes aside: what this prints is the description alone.
  "$@" 2>"${WINDOW_RUN_LOG:-/dev/stderr}" >&2 &
  local pid=$! info=""
  # A loaded machine with a sanitizer build may take a while to show the window.
  for _ in $(seq 1 600); do
    info=$(xwininfo -name "$title" 2>/dev/null) && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$info"
}

# close_window_and_wait <window id> <pid>: closes the window as its title bar's close button does
# and waits up to a minute for the program to end; a program still running then is killed and
# the function fails.
close_window_and_wait() {
  local id=$1 pid=$2
  python3 "$(dirname "${BASH_SOURCE[0]}")/closewindow.py" "$id"
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  return 1
}

# visible_window <title>: waits up to a minute (a loaded machine with a sanitizer build may take a
# while) for a visible window with exactly that title and prints its id; nothing when none came.
visible_window() {
  local id=""
  for _ in $(seq 1 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
