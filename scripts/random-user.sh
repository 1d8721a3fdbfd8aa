#!/usr/bin/env bash
# The random user: each program with a window (or those named), in turn, beside the main
# program running headless, on a virtual display of its own under openbox, driven with a
# seeded random sequence of clicks, double and right clicks, drags, the wheel, keys and
# accelerators, Escape and Enter, typed text, menus, resizes, title-bar moves, maximise and
# restore, close boxes and now and then SIGTERM; and a report of what it saw: an end by a
# signal or with a failing status, a sanitizer report, a window not answering the window
# manager's ping for 5 s, lines on standard error, anonymous memory rising at every sample,
# processes or shared memory left behind.
#   bash scripts/random-user.sh [options] [program ...]
# Options:
#   --seed N        the seed (default 1): the same seed does the same steps again
#   --minutes M     minutes for each program (default 3)
#   --steps N       steps for each program instead (a replay)
#   --screen WxH    the display's size (default 1600x1000)
#   --sanitizer     the programs built with AddressSanitizer and UndefinedBehaviorSanitizer
#                   (in build-address, beside the sanitizer tests)
#   --idle          no step at all: each program only watched (its memory sampled)
#   --jobs J        programs driven at once, each on a display of its own (default 1)
#   --out DIR       where each program's scratch folder, log and report go
#                   (default <build>/random-user/<time>-seed<N>)
#   --debugger      each start watched by gdb, its stacks kept at a fault's signal (a replay)
#   --no-build      run what is built
#   --replay FILE   runs again what a report (its "replay:" line) names
# Every file the programs write is kept in the program's scratch folder (home, settings,
# runtime, the suite's root, temporary files, sanitizer reports, standard error); where the
# kernel can confine them (Landlock), writes anywhere else are refused. The log of every step,
# with the seed and step number, is <scratch>/actions.log. Status: 0 when nothing was found,
# 1 when something was, 2 when a run could not be made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=1
minutes=3
steps=
screen=1600x1000
sanitizer=
idle=
debugger=
jobs=1
out=
build_it=1
programs=()
all=(Nexora File Single NTrode Oscilloscope Raster Panel Heatgrid Ohmsweep Crosstalk Clarimeter Modulation Rigtree
     Levelgate Pinwriter Linewarden Pinwarden TavrelGUI Plugrunner)
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed=$2; shift ;;
    --minutes) minutes=$2; shift ;;
    --steps) steps=$2; shift ;;
    --screen) screen=$2; shift ;;
    --sanitizer) sanitizer=1 ;;
    --idle) idle=1 ;;
    --debugger) debugger=1 ;;
    --jobs) jobs=$2; shift ;;
    --out) out=$2; shift ;;
    --no-build) build_it= ;;
    --replay)
      line=$(sed -n 's/^ *replay: scripts\/random-user.sh //p' "$2" | head -n1)
      [ -n "$line" ] || { echo "random-user.sh: no replay line in $2" >&2; exit 2; }
      shift 2
      # shellcheck disable=SC2086
      exec "$0" $line "$@" ;;
    -h|--help) usage ;;
    -*) echo "random-user.sh: unknown option $1" >&2; usage ;;
    *) programs+=("$1") ;;
  esac
  shift
done
[ ${#programs[@]} -gt 0 ] || programs=("${all[@]}")

if [ -n "$sanitizer" ]; then
  build=${VELTRANE_SANITIZER_BUILD_DIR:-$root/build-address}
  build_name=sanitizer
else
  build=${VELTRANE_BUILD_DIR:-$root/build}
  build_name=plain
fi
if [ -n "$build_it" ]; then
  "$root/scripts/install-deps.sh"
  jobs_build=${VELTRANE_JOBS:-$(nproc)}
  if [ -n "$sanitizer" ]; then
    "$root/scripts/configure-sanitizer.sh" address "$build"
  elif [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j "$jobs_build" --target random_user_programs
fi
[ -x "$build/tools/random-user" ] || { echo "random-user.sh: $build/tools/random-user is not built" >&2; exit 2; }
[ -n "$out" ] || out=$build/random-user/$(date +%Y%m%d-%H%M%S)-seed$seed
mkdir -p "$out"
out=$(cd "$out" && pwd)

run_one() {
  local program=$1
  local scratch=$out/$program-$screen-$build_name
  local options=(--bin "$build/bin" --scratch "$scratch" --seed "$seed" --screen "$screen" --build "$build_name"
                 --suppressions "$root/desktop/randomuser/lsan.supp")
  if [ -n "$steps" ]; then options+=(--steps "$steps"); else options+=(--minutes "$minutes"); fi
  [ -z "$idle" ] || options+=(--idle)
  [ -z "$debugger" ] || options+=(--debugger)
  mkdir -p "$scratch/display"
  # The display's own temporary files go into the scratch folder too.
  TMPDIR=$scratch/display "$root/scripts/with-xvfb.sh" --window-manager --screen="$screen" \
    "$build/tools/random-user" "${options[@]}" "$program" >"$scratch.out" 2>&1
}

status=0
running=0
for program in "${programs[@]}"; do
  echo "random-user: $program ($build_name build, $screen, seed $seed)"
  run_one "$program" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    code=0
    wait -n || code=$?
    [ "$code" -le "$status" ] || status=$code
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  code=0
  wait -n || code=$?
  [ "$code" -le "$status" ] || status=$code
  running=$((running - 1))
done

echo
for program in "${programs[@]}"; do
  report=$out/$program-$screen-$build_name/report.txt
  if [ -f "$report" ]; then cat "$report"; else echo "random user: $program: no report; see $out/$program-$screen-$build_name.out"; fi
done
exit "$status"
