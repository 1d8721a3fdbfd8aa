#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks into build/bench and runs them, each beside
# the baseline it measures in the same run. Never part of the test command.
#   bash scripts/bench.sh [name filter, e.g. spike]  [Google Benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRANE_BUILD_DIR:-$root/build}
jobs=${VELTRANE_JOBS:-$(nproc)}
filter=${1:-}
[ $# -gt 0 ] && shift
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DVELTRANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target benchmarks
# The OpenGL benchmarks draw in a real window: without a display, on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${VELTRANE_BENCH_XVFB:-}" ]; then
  export VELTRANE_BENCH_XVFB=1
  exec bash "$root/scripts/with-xvfb.sh" "$0" "$filter" "$@"
fi
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  case "$(basename "$program")" in *"$filter"*) ;; *) continue ;; esac
  echo "== $(basename "$program")"
  "$program" "$@"
done
