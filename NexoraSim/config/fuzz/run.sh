#!/usr/bin/env bash
# Builds the libFuzzer targets of the configuration-file readers with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a bounded time
# (default 60 s) from a copy of its seed corpus. Fails on the first crash.
#   bash NexoraSim/config/fuzz/run.sh [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-60}
build=${VELTRANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${VELTRANE_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRANE_FUZZ=ON -DVELTRANE_BUILD_TESTS=OFF -DVELTRANE_BUILD_BENCH=OFF \
  -DVELTRANE_SANITIZE="address;undefined" >/dev/null
targets=(xmlstream:xmlstream:4096 filter:filter:4096 legacy_tcf:legacy-tcf:140000 xml_tcf:xml-tcf:65536)
cmake --build "$build" -j "$jobs" --target $(for t in "${targets[@]}"; do echo "nexora_config_${t%%:*}_fuzz"; done)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  IFS=: read -r name corpus maxlen <<<"$t"
  cp -r "$root/NexoraSim/config/fuzz/corpus/$corpus" "$work/$corpus"
  (cd "$work" && "$build/fuzz/nexora_config_${name}_fuzz" -max_total_time="$seconds" -max_len="$maxlen" \
    -print_final_stats=1 "$work/$corpus")
done
