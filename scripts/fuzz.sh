#!/usr/bin/env bash
# Builds every libFuzzer target of the readers of outside input with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a bounded time
# (default 30 s) from a copy of its seed corpus. Fails on the first crash.
#   bash scripts/fuzz.sh [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${VELTRANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${VELTRANE_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRANE_FUZZ=ON -DVELTRANE_BUILD_TESTS=OFF -DVELTRANE_BUILD_BENCH=OFF \
  -DVELTRANE_SANITIZE="address;undefined" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r name maxlen corpus; do
  [ -n "$name" ] || continue
  mkdir -p "$work/$name"
  [ -n "$corpus" ] && cp -r "$corpus/." "$work/$name/"
  echo "fuzzing $name for ${seconds}s"
  (cd "$work" && "$build/fuzz/$name" -max_total_time="$seconds" -max_len="$maxlen" \
    -print_final_stats=1 "$work/$name" 2>&1 | tail -n 12)
done < "$build/fuzz/targets.txt"
