#!/usr/bin/env bash
# Runs the test cases named, by their full CTest names, and fails unless each
# of them ran and passed: a case that was renamed, is missing or skipped
# itself fails the caller, where CTest alone would report success.
# Usage: ctest-case.sh BUILD_DIR NAME...
set -euo pipefail

build=$1
shift
escape() { sed 's/[][\\.^$*+?(){}|/]/\\&/g' <<<"$1"; }
patterns=()
for name in "$@"; do
    patterns+=("$(escape "$name")")
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" -R "^($(IFS='|'; echo "${patterns[*]}"))\$" --no-tests=error --output-on-failure |
    tee "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"
for name in "$@"; do
    if ! grep -Eq "Test +#[0-9]+: $(escape "$name") \.+ +Passed" "$log"; then
        echo "$name did not run and pass (missing, renamed or skipped)" >&2
        status=1
    fi
done
exit "$status"
