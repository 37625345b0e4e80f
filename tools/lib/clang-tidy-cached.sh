#!/usr/bin/env bash
# Runs clang-tidy on each file of a build's compile database whose path
# matches PATTERN (an extended regular expression), but only where its input
# changed since clang-tidy last found it clean: a file's key is clang-tidy's
# version, the .clang-tidy files it reads, the extra arguments, and each of
# its compile commands with the source as clang preprocesses it. Only clean
# verdicts are kept, in the cache (one empty file per key), so a finding is
# reported on every run until it is fixed. Any finding fails.
# Usage: clang-tidy-cached.sh BUILD_DIR PATTERN [EXTRA_ARG...]
#   EXTRA_ARG goes to the compiler in both clang-tidy and the preprocessing,
#   as clang-tidy's --extra-arg does (say, the target of a cross build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/lib/common.sh
source "$here/common.sh"

build_dir=$(realpath "${1:?usage: $0 BUILD_DIR PATTERN [EXTRA_ARG...]}")
pattern=${2:?usage: $0 BUILD_DIR PATTERN [EXTRA_ARG...]}
shift 2
extra_args=("$@")
database=$build_dir/compile_commands.json
[ -f "$database" ] || fail "no $database: configure the build first"
for tool in clang-tidy clang++ jq; do
    command -v "$tool" >/dev/null || fail "no $tool: bash tools/lib/install-packages.sh test installs it"
done

cache=$(cache_dir)/clang-tidy
mkdir -p "$cache"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each compile command of FILE, as DIRECTORY NUL COMMAND NUL.
commands_of() {
    jq -j --arg file "$1" '.[] | select(.file == $file) | .directory, "\u0000", .command, "\u0000"' "$database"
}

# The source as clang sees it under one compile command: the command's
# arguments, without its output and with the extra ones, run with -E.
preprocess() {
    local directory=$1 command=$2 words word args=() skip=no
    mapfile -d '' -t words < <(xargs printf '%s\0' <<<"$command")
    for word in "${words[@]:1}"; do
        if [ "$skip" = yes ]; then
            skip=no
            continue
        fi
        case "$word" in
            -o) skip=yes ;;
            -c) ;;
            *) args+=("$word") ;;
        esac
    done
    (cd "$directory" && clang++ "${args[@]}" "${extra_args[@]}" -E -o - 2>/dev/null)
}

# The .clang-tidy files clang-tidy may read for FILE: those in its folder and above.
configurations() {
    local dir
    dir=$(dirname "$1")
    while :; do
        if [ -f "$dir/.clang-tidy" ]; then
            echo "$dir/.clang-tidy"
            cat "$dir/.clang-tidy"
        fi
        [ "$dir" != / ] || break
        dir=$(dirname "$dir")
    done
}

# Fails where clang cannot preprocess the file: a key without the source would
# stay the same whatever the source became.
tidy_key() {
    local file=$1 directory command input=$scratch/input.$BASHPID
    {
        clang-tidy --version
        configurations "$file"
        printf '%s\n' "${extra_args[@]}"
    } >"$input"
    while IFS= read -r -d '' directory && IFS= read -r -d '' command; do
        printf '%s\n%s\n' "$directory" "$command" >>"$input"
        preprocess "$directory" "$command" >>"$input" || return 1
    done < <(commands_of "$file")
    # Where the checkout lies changes no verdict: a clone elsewhere finds the same keys.
    sed "s|$top_pattern|@TOP@|g" "$input" | sha256sum | cut -d' ' -f1
}

# Checks FILE, from the cache where its key is there; records its verdict.
check_file() {
    local file=$1 key log=$scratch/log.$BASHPID status=0 findings
    key=$(tidy_key "$file") || key=""
    if [ -n "$key" ] && [ -e "$cache/$key" ]; then
        echo cached >>"$scratch/verdicts"
        return 0
    fi
    clang-tidy -p "$build_dir" --quiet "${extra_args[@]/#/--extra-arg=}" "$file" >"$log" 2>&1 || status=$?
    # Clean is status 0 and no finding counted; a count that fails is none.
    findings=$(grep -cE '(warning|error):' "$log" || true)
    if [ "$status" -ne 0 ] || [ "$findings" != 0 ]; then
        echo "clang-tidy: $file:" >&2
        grep -v 'warnings\? generated' "$log" >&2 || true
        echo found >>"$scratch/verdicts"
        return 1
    fi
    # A clean verdict only, and whole: written aside, then moved into place.
    if [ -n "$key" ]; then
        echo "$file" >"$cache/$key.$BASHPID"
        mv "$cache/$key.$BASHPID" "$cache/$key"
    fi
    echo analysed >>"$scratch/verdicts"
}

mapfile -t files < <(jq -r '.[].file' "$database" | sort -u | grep -E "$pattern" || true)
[ ${#files[@]} -gt 0 ] || fail "no file in $database matches $pattern"
top_pattern=$(cd "$here/../.." && pwd | sed 's/[][\\/.*^$|]/\\&/g')
export database build_dir cache scratch top_pattern
export -f commands_of preprocess configurations tidy_key check_file
# Exported arrays do not reach the children: they get the extra arguments as
# words, and xargs puts the file after them.
status=0
# shellcheck disable=SC2016 # a script of its own, with its own arguments
printf '%s\0' "${files[@]}" |
    xargs -0 -n1 -P "$(nproc)" bash -c 'set -euo pipefail; extra_args=("${@:1:$#-1}"); check_file "${!#}"' \
        bash "${extra_args[@]}" || status=$?
count() { grep -cx "$1" "$scratch/verdicts" || true; }
summary="$(count analysed) analysed, $(count cached) unchanged since found clean"
if [ "$status" -ne 0 ]; then
    echo "clang-tidy: $(count found) of ${#files[@]} files with findings above; $summary" >&2
    exit 1
fi
echo "clang-tidy: ${#files[@]} files clean ($summary)"
