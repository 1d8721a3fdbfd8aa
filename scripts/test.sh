#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (widgets offscreen, OpenGL under Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRANE_BUILD_DIR:-$root/build}
jobs=${VELTRANE_JOBS:-$(nproc)}
test_jobs=${VELTRANE_TEST_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen

# The concurrency tests again under ThreadSanitizer, the numeric and parsing ones under
# AddressSanitizer and UndefinedBehaviorSanitizer: only the targets marked for it are built.
for san in thread "address;undefined"; do
  dir="$build-${san%%;*}"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRANE_SANITIZE="$san" -DVELTRANE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target sanitizer_tests
  (cd "$dir" && ctest --output-on-failure -L sanitize --no-tests=ignore -j "$test_jobs" --timeout 900)
done

# Every reader of outside input under the fuzzer for a bounded time.
"$root/scripts/fuzz.sh" "${VELTRANE_FUZZ_SECONDS:-20}"

# The whole suite last, so its summary closes the output.
(cd "$build" && ctest --output-on-failure -j "$test_jobs" --timeout 600)
