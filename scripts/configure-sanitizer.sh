#!/usr/bin/env bash
# Configures a sanitizer build of the suite (only the targets marked for it are built):
#   thread:  ThreadSanitizer, with g++;
#   address: AddressSanitizer and UndefinedBehaviorSanitizer with clang, together with the
#            libFuzzer targets, so one build serves the sanitizer tests and the fuzzing.
# Both at -O1, as sanitizers are usually run: the address build compiles in some 40% less
# time than at -O2, and the reports keep their stacks.
#   bash scripts/configure-sanitizer.sh thread|address <build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=$1
build=$2
case "$kind" in
  thread)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELTRANE_SANITIZE=thread -DVELTRANE_OPTIMIZE=-O1 -DVELTRANE_BUILD_BENCH=OFF >/dev/null ;;
  address)
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELTRANE_SANITIZE="address;undefined" -DVELTRANE_OPTIMIZE=-O1 -DVELTRANE_FUZZ=ON -DVELTRANE_BUILD_BENCH=OFF >/dev/null ;;
  *) echo "configure-sanitizer.sh: thread or address, not '$kind'" >&2; exit 2 ;;
esac
