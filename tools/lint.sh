#!/usr/bin/env bash
# Checks formatting and runs clang-tidy over the project's own code, and runs
# ShellCheck over every shell file; any finding fails.
# Usage: lint.sh BUILD_DIR (a build with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

mapfile -t sources < <(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files clean"

run-clang-tidy -p "$build_dir" -quiet -j"$(nproc)" "$(pwd)/(src|tests|bench)/" >"$build_dir/clang-tidy.log" 2>&1 || {
    grep -E 'warning:|error:' -A3 "$build_dir/clang-tidy.log" | grep -v 'warnings generated' >&2
    echo "clang-tidy: findings above" >&2
    exit 1
}
echo "clang-tidy: clean"

# Shell files by their name, or by the shell their first line names; not
# what builds and releases leave in the tree.
mapfile -t scripts < <(find . \( -path './.git' -o -path './build*' -o -path './dist' \) -prune -o -type f -print |
    while read -r file; do
        if [[ $file == *.sh ]] || head -n1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then echo "$file"; fi
    done | sort)
shellcheck -x "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} files clean"
