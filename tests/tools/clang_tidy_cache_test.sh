#!/usr/bin/env bash
# clang-tidy's cache (tools/lib/clang-tidy-cached.sh) on a one-file project: a
# finding fails every run, never kept as clean; a clean file is analysed once,
# then taken from the cache; a change in a header it includes, or in
# .clang-tidy, has it analysed again.
# Usage: clang_tidy_cache_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=tests/lib/harness.sh
source "$source_dir/tests/lib/harness.sh"
export VELBORA_CACHE_DIR=$scratch/cache

mkdir "$scratch/src"
printf '#include "a.h"\nint* first() { return none(); }\n' >"$scratch/src/a.cpp"
printf -- "---\nChecks: '-*,modernize-use-nullptr'\nWarningsAsErrors: '*'\nHeaderFilterRegex: '.*'\n" >"$scratch/.clang-tidy"
cat >"$scratch/compile_commands.json" <<JSON
[{"directory": "$scratch", "file": "$scratch/src/a.cpp",
  "command": "/usr/bin/c++ -std=c++17 -I$scratch/src -o a.o -c $scratch/src/a.cpp"}]
JSON

# expect pass|fail SUMMARY: the verdict of a run, and the words it ends with.
expect() {
    local wanted=$1 summary=$2 got=pass
    bash "$source_dir/tools/lib/clang-tidy-cached.sh" "$scratch" "^$scratch/src/" >"$scratch/log" 2>&1 || got=fail
    [ "$got" = "$wanted" ] || fail "expected $wanted, got $got: $(cat "$scratch/log")"
    grep -qF "$summary" "$scratch/log" || fail "no '$summary' in: $(cat "$scratch/log")"
}

echo 'inline int* none() { return 0; }' >"$scratch/src/a.h"
expect fail "1 of 1 files with findings above"
expect fail "1 of 1 files with findings above"
echo 'inline int* none() { return nullptr; }' >"$scratch/src/a.h"
expect pass "1 files clean (1 analysed, 0 unchanged since found clean)"
expect pass "1 files clean (0 analysed, 1 unchanged since found clean)"
echo 'inline int* none() { return 0; }' >"$scratch/src/a.h"
expect fail "1 of 1 files with findings above"
echo 'inline int* none() { return nullptr; }' >"$scratch/src/a.h"
expect pass "0 analysed, 1 unchanged since found clean"
echo "# a change" >>"$scratch/.clang-tidy"
expect pass "1 analysed, 0 unchanged since found clean"
echo "clang-tidy's cache: findings fail every run; a header or configuration changed is analysed again"
