#!/usr/bin/env bash
# Runs one GoogleTest case of a test program by its full name and fails unless
# that very case ran and passed: GoogleTest itself succeeds when its filter
# matches nothing, and when the case skips itself.
# Usage: gtest-case.sh PROGRAM NAME
set -euo pipefail

program=$1 name=$2
status=0
output=$("$program" --gtest_filter="$name" --gtest_brief=1 2>&1) || status=$?
echo "$output"
[ "$status" -eq 0 ] || exit "$status"
if ! grep -qxF '[  PASSED  ] 1 test.' <<<"$output"; then
    echo "$name did not run and pass (missing, renamed or skipped)" >&2
    exit 1
fi
