#!/usr/bin/env bash
# RELEASES, the record of the releases made, read by release_history: each
# recorded commit is of its recorded version, oldest first; a malformed line fails the
# reading, naming it; and release_history_refusal keeps a version from being
# recorded twice or out of order. Without git, the recorded commits cannot be
# read: the rest runs and the test reports itself skipped (status 77).
# Usage: release_history_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$source_dir" || exit 1
source tools/lib/common.sh
source tools/lib/release.sh

failures=0
check() {
    local what=$1
    shift
    "$@" || { echo "FAIL: $what" >&2; failures=$((failures + 1)); }
}

a=1111111111111111111111111111111111111111 b=2222222222222222222222222222222222222222
# A file, its lines separated by |, and the error expected, or none.
while IFS=';' read -r lines expected; do
    printf '%s\n' "${lines//|/$'\n'}" >"$scratch/RELEASES"
    status=0
    (cd "$scratch" && release_history) >"$scratch/out" 2>"$scratch/err" || status=$?
    if [ -z "$expected" ]; then
        check "$lines: not read as it is" test "$status:$(cat "$scratch/out")" = "0:1.1.0 $a"
    else
        check "$lines: read without '$expected'" test "$status" -ne 0
        check "$lines: the error does not say '$expected'" grep -qF -- "$expected" "$scratch/err"
    fi
done <<EOF_TABLE
# a comment||1.1.0 $a;
1.1.0 $a|1.2.0;line 2, is not VERSION COMMIT: 1.2.0
1.1.0 $a|1.2.0 ${b:0:7};line 2, is not VERSION COMMIT: 1.2.0 2222222
1.1.0 $a|1.2.0  $b;line 2
1.1.0 $a|v1.2.0 $b;line 2
1.1.0 $a|1.2.0 $b extra;line 2
EOF_TABLE

# A version and commit against RECORDED: the refusal's words, or none.
printf '1.1.0 %s\n1.2.0 %s\n' "$a" "$b" >"$scratch/RELEASES"
while IFS=';' read -r version commit expected; do
    refusal=$(cd "$scratch" && release_history_refusal "$version" "$commit")
    if [ -z "$expected" ]; then
        check "$version $commit refused: $refusal" test -z "$refusal"
    else
        check "$version $commit: '$refusal', not '$expected'" grep -qF -- "$expected" <<<"$refusal"
    fi
done <<EOF_TABLE
1.3.0;3333333;
1.2.0;$b;
1.2.0;3333333;records 1.2.0 as made from $b already
1.1.5;3333333;records 1.2.0, which 1.1.5 is not newer than
1.0.0;3333333;records 1.1.0, which 1.0.0 is not newer than
EOF_TABLE

# The repository's own record: each commit holds its version.
history=$(release_history)
check "the repository's RELEASES does not read" test -n "$history"
if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "release history: $failures failed; the recorded commits skipped: no git history here"
    [ "$failures" -eq 0 ] && exit 77
    exit 1
fi
previous=""
while read -r version commit; do
    [ -z "$previous" ] || check "RELEASES lists $version after $previous" dpkg --compare-versions "$version" gt "$previous"
    previous=$version
    git show "$commit:CMakeLists.txt" >"$scratch/CMakeLists.txt" 2>"$scratch/err" || cp "$scratch/err" "$scratch/CMakeLists.txt"
    check "$commit, recorded for $version, is not a commit of project(VERSION) $version" \
        test "$(release_version "$scratch")" = "$version"
done <<<"$history"
echo "release history: $failures failed"
[ "$failures" -eq 0 ]
