#!/usr/bin/env bash
# Prints, from the output of `ctest --output-on-failure`, each failed test's name and the
# first failures its output tells (the assertion and the lines that explain it, up to the
# next mark of the test runner), a few lines each, more for the first (what a program that
# did not do as awaited was doing, and in which case of a table): the end of a long run's
# output says why it failed, not only which tests did.
#
#   failures-in-brief.sh <ctest output file>
set -euo pipefail
awk '
  function finish() {
    if (name != "" && !told) print name ": " (timedOut ? "timed out" : "failed, saying no assertion")
    name = ""
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    finish()
    if ($0 ~ /\*\*\*(Failed|Timeout|Exception)|Not Run/) {
      name = $4; told = 0; taking = 0; timedOut = ($0 ~ /Timeout/)
    }
    next
  }
  /^ *Start +[0-9]+: / { finish(); next }
  name == "" { next }
  /: Failure$/ {
    if (told >= 2) next
    ++told; taking = told == 1 ? 40 : 7
    sub(/^.*\//, "")
    print name ": " $0
    next
  }
  taking > 0 {
    if ($0 ~ /^\[ /) { taking = 0; next }
    if ($0 == "") next
    --taking
    print "  " substr($0, 1, 300)
  }
  END { finish() }
' "$1"
