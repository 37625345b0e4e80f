#!/usr/bin/env bash
# Checks formatting and runs clang-tidy over the project's own code, and runs
# ShellCheck over every shell file; any finding fails. clang-tidy analyses
# again only the files whose input changed since it found them clean
# (tools/lib/clang-tidy-cached.sh).
# Usage: lint.sh [--changed] BUILD_DIR (a build with compile_commands.json)
#   --changed: formatting and ShellCheck only for the files that differ from
#   the last commit, or that git does not track yet; clang-tidy as always.
set -euo pipefail
cd "$(dirname "$0")/.."
changed=no
if [ "${1:-}" = --changed ]; then
    changed=yes
    shift
fi
build_dir=${1:-build}

# The files to check, one a line: every file in the tree but what builds and
# releases leave there, or with --changed those that changed.
candidates() {
    if [ "$changed" = yes ]; then
        { git diff --name-only HEAD; git ls-files --others --exclude-standard; } | sort -u |
            while read -r file; do if [ -f "$file" ]; then echo "./$file"; fi; done
    else
        find . \( -path './.git' -o -path './build*' -o -path './dist' \) -prune -o -type f -print | sort
    fi
}
mapfile -t files < <(candidates)

mapfile -t sources < <(printf '%s\n' "${files[@]}" | grep -E '^\./(src|tests|bench)/.*\.(cpp|h)$' || true)
if [ ${#sources[@]} -gt 0 ]; then
    clang-format --dry-run --Werror "${sources[@]}"
fi
echo "clang-format: ${#sources[@]} files clean"

bash tools/lib/clang-tidy-cached.sh "$build_dir" "^$PWD/(src|tests|bench)/"

# Shell files by their name, or by the shell their first line names.
mapfile -t scripts < <(printf '%s\n' "${files[@]}" | while read -r file; do
    if [ -n "$file" ] && { [[ $file == *.sh ]] || head -n1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; }; then
        echo "$file"
    fi
done)
if [ ${#scripts[@]} -gt 0 ]; then
    shellcheck -x "${scripts[@]}"
fi
echo "shellcheck: ${#scripts[@]} files clean"
