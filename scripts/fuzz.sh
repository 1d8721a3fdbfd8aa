#!/usr/bin/env bash
# Builds every libFuzzer target of the readers of outside input with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs them all from a copy of their seed corpora within
# one time budget (default 240 s of wall time), as many at once as there are jobs, each for
# an equal share. Fails on the first crash. The targets are built in the same tree as the
# AddressSanitizer tests of scripts/test.sh, so the libraries are compiled once for both.
#   bash scripts/fuzz.sh [budget in seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
budget=${1:-240}
build=${VELTRANE_FUZZ_BUILD_DIR:-$root/build-address}
jobs=${VELTRANE_JOBS:-$(nproc)}
"$root/scripts/configure-sanitizer.sh" address "$build"
cmake --build "$build" -j "$jobs" --target fuzz_targets

mapfile -t targets < <(grep -v '^[[:space:]]*$' "$build/fuzz/targets.txt")
[ ${#targets[@]} -gt 0 ] || exit 0
# Rounds of `jobs` targets at a time share the budget equally.
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
seconds=$(( budget / rounds ))
[ "$seconds" -ge 5 ] || seconds=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzz_one() {
  local name=$1 maxlen=$2 corpus=${3:-}
  mkdir -p "$work/$name"
  [ -n "$corpus" ] && cp -r "$corpus/." "$work/$name/"
  if (cd "$work" && "$build/fuzz/$name" -max_total_time="$seconds" -max_len="$maxlen" \
        -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1); then
    echo "fuzzed $name for ${seconds}s: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs"
  else
    echo "FUZZING FOUND A FAULT in $name:"
    tail -n 60 "$work/$name.log"
    return 1
  fi
}

echo "fuzzing ${#targets[@]} targets, $jobs at a time, ${seconds}s each"
failed=0
running=0
for line in "${targets[@]}"; do
  read -r name maxlen corpus <<<"$line"
  fuzz_one "$name" "$maxlen" "$corpus" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
