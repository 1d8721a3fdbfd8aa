#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280x1024, 24 bits), which takes only
# clients holding this run's cookie, and returns the command's status.
#   bash scripts/with-xvfb.sh <command> [arguments...]
# The server picks a free display itself: runs that choose a number first and start the server
# after (xvfb-run -a) pick the same number when many start at once, and their programs then
# meet another run's server, which refuses them.
set -euo pipefail
dir=$(mktemp -d -t with-xvfb.XXXXXX)
server=
finish() {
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
Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1280x1024x24 \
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

status=0
"$@" || status=$?
exit "$status"
