#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (widgets offscreen, OpenGL under Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRANE_BUILD_DIR:-$root/build}
jobs=${VELTRANE_JOBS:-$(nproc)}
# Most tests of the whole suite spend most of their time waiting on other processes and on
# the instrument's real-time pace: three at a time per processor keep the processors busy.
# The sanitizers' tests keep theirs busy one at a time.
test_jobs=${VELTRANE_TEST_JOBS:-$((3 * $(nproc)))}
sanitizer_test_jobs=${VELTRANE_TEST_JOBS:-$(nproc)}
stage() { echo "== $(date +%T) $*"; }

stage "install"
"$root/scripts/install-deps.sh"
stage "build"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen

# The concurrency tests again under ThreadSanitizer, the numeric and parsing ones under
# AddressSanitizer and UndefinedBehaviorSanitizer: only the targets marked for it are built.
# The address build also holds the fuzz targets.
for san in thread address; do
  dir="$build-$san"
  stage "$san sanitizer build"
  "$root/scripts/configure-sanitizer.sh" "$san" "$dir"
  cmake --build "$dir" -j "$jobs" --target sanitizer_tests
  stage "$san sanitizer tests"
  (cd "$dir" && ctest --output-on-failure -L sanitize --no-tests=ignore -j "$sanitizer_test_jobs" --timeout 900)
done

# Every reader of outside input under the fuzzer within one time budget.
stage "fuzzing"
VELTRANE_FUZZ_BUILD_DIR="$build-address" "$root/scripts/fuzz.sh" "${VELTRANE_FUZZ_SECONDS:-180}"

# The whole suite last, so its summary closes the output, followed where tests failed by
# what each failure said, in brief.
stage "whole suite"
suite_output="$build/Testing/whole-suite.log"
mkdir -p "$build/Testing"
status=0
(cd "$build" && ctest --output-on-failure -j "$test_jobs" --timeout 600) 2>&1 | tee "$suite_output" || status=$?
if [ "$status" -ne 0 ]; then
  stage "failures in brief"
  "$root/scripts/failures-in-brief.sh" "$suite_output"
  exit "$status"
fi
stage "done"
