#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280x1024, 24 bits, unless --screen
# gives another size), which takes only clients holding this run's cookie, and returns the
# command's status.
#   bash scripts/with-xvfb.sh [--window-manager] [--screen=<width>x<height>] <command> [arguments...]
# With --window-manager, openbox manages the display's windows (frames, title bars, focus, as
# on a user's desktop) before the command starts.
# The server picks a free display itself: runs that choose a number first and start the server
# after (xvfb-run -a) pick the same number when many start at once, and their programs then
# meet another run's server, which refuses them.
set -euo pipefail
window_manager=
screen=1280x1024
while :; do
  case "${1:-}" in
    --window-manager) window_manager=1 ;;
    --screen=*) screen=${1#--screen=} ;;
    *) break ;;
  esac
  shift
done
dir=$(mktemp -d -t with-xvfb.XXXXXX)
server=
manager=
finish() {
  if [ -n "$manager" ]; then
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap finish EXIT

export XAUTHORITY=$dir/Xauthority
cookie=$(mcookie)
# The server takes every cookie its file holds, whatever display an entry names; a client
# looks its cookie up by display number, added once the server has told its number.
touch "$XAUTHORITY"
xauth -q add :0 . "$cookie"
mkfifo "$dir/display"
# A key typed through the server is pressed and released at once, but a loaded machine may
# keep the server from taking the release for longer than a usual repeat delay: on this
# server a key repeats only after a minute, on every keyboard, the test-input one included.
Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 "${screen}x24" -ardelay 60000 -arinterval 60000 \
  3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
number=
read -r -t 120 number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "with-xvfb: the X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
xauth -q add ":$number" . "$cookie"
export DISPLAY=":$number"

if [ -n "$window_manager" ]; then
  # openbox reads its settings below XDG_CONFIG_HOME first: an empty folder keeps a user's
  # own settings out of the run, so the shipped defaults hold.
  mkdir -p "$dir/wm-config"
  # While many servers start at once, openbox at times fails to open a display that takes
  # other clients: it is started again, a few times at most.
  for attempt in 1 2 3 4 5; do
    XDG_CONFIG_HOME="$dir/wm-config" openbox --sm-disable >"$dir/wm.log" 2>&1 &
    manager=$!
    # The manager is running once it names its check window on the root window.
    for _ in $(seq 1200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      kill -0 "$manager" 2>/dev/null || break
      sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    if kill -0 "$manager" 2>/dev/null; then
      echo "with-xvfb: the window manager did not start within 120 s" >&2
      exit 1
    fi
    wait "$manager" 2>/dev/null || true
    manager=
    if [ "$attempt" = 5 ]; then
      echo "with-xvfb: the window manager ended:" >&2
      cat "$dir/wm.log" >&2
      exit 1
    fi
    sleep 0.5
  done
fi

status=0
"$@" || status=$?
exit "$status"
