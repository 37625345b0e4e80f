# shellcheck shell=bash
# What the build and test commands in tools/ share, each written once here.
# Sourced, from the checkout's top folder.

# The step runner: `step NAME COMMAND...` runs one step in a subshell of its
# own, records its verdict and time, and carries on after a failure, so that
# one run shows every failure; `summary NAME` prints the verdicts, and the
# script ends with `exit "$failed"`. `fail REASON` ends the step (or a script
# outside any step) as failed, and so does any command in it that fails;
# `skip REASON` ends the step as skipped with that reason, never passed.
# `only_steps NAME...` runs the steps so named alone, as a test framework runs
# one case: each other step is reported skipped, never passed, and
# `steps_asked_exist` fails, listing the steps, where a name matched none.
results=()
failed=0
skipped=0
step_names=()
asked_steps=()
only_steps() {
    asked_steps=("$@")
}
step() {
    # Names of its own: bash's locals are seen by the functions a step calls.
    local step_name=$1 step_started=$SECONDS step_status=0 step_verdict=passed step_skip_reason=""
    shift
    local step_command=("$@")
    if [ ${#asked_steps[@]} -gt 0 ] && ! printf '%s\n' "${asked_steps[@]}" | grep -qxF -- "$step_name"; then
        skip_step "$step_name" "not asked for"
        return 0
    fi
    step_names+=("$step_name")
    echo "=== $step_name: $*"
    step_skip_reason=$(mktemp)
    # Callers test a step's status, and bash ignores `set -e` in everything a
    # tested command runs; a trap's command is read afresh, so there it holds.
    (
        trap 'set -e; "${step_command[@]}"' EXIT
        exit 0
    ) || step_status=$?
    if [ "$step_status" -ne 0 ]; then
        step_verdict="FAILED (exit status $step_status)"
        # shellcheck disable=SC2034 # read by the scripts that source this
        failed=1
    elif [ -s "$step_skip_reason" ]; then
        step_verdict="skipped: $(cat "$step_skip_reason")"
        skipped=$((skipped + 1))
        echo "=== $step_name: $step_verdict"
        # Asked for by name, it was not run: whoever asked must not take that for a pass.
        if [ ${#asked_steps[@]} -gt 0 ]; then
            echo "FAIL: '$step_name', asked for by name, was $step_verdict" >&2
            failed=1
        fi
    fi
    rm -f "$step_skip_reason"
    results+=("$(printf '%-40s %-26s %4d s' "$step_name" "$step_verdict" $((SECONDS - step_started)))")
    return "$step_status"
}
# `skip_step NAME REASON` reports a step skipped, never passed, with the reason
# (a step whose prerequisite failed or is missing).
skip_step() {
    step_names+=("$1")
    echo "=== $1: skipped, $2"
    skipped=$((skipped + 1))
    results+=("$(printf '%-40s %-26s' "$1" "skipped, $2")")
}
steps_asked_exist() {
    local name unknown=()
    for name in "${asked_steps[@]}"; do
        printf '%s\n' "${step_names[@]}" | grep -qxF -- "$name" || unknown+=("$name")
    done
    [ ${#unknown[@]} -eq 0 ] && return 0
    echo "FAIL: no step named: $(printf "'%s' " "${unknown[@]}" | sed 's/ $//')" >&2
    echo "The steps:" >&2
    printf '    %s\n' "${step_names[@]}" >&2
    # shellcheck disable=SC2034 # read by the scripts that source this
    failed=1
    return 1
}
# A suite's arguments, RELEASE_DIR [STEP...]: sets release to the folder,
# asks for the steps, and goes to the checkout's top folder.
suite_arguments() {
    # shellcheck disable=SC2034 # read by the suite
    release=$(realpath "${1:?usage: $0 RELEASE_DIR [STEP...]}")
    shift
    only_steps "$@"
    cd "$(dirname "${BASH_SOURCE[0]}")/../.." || return
}
summary() {
    local count=${#results[@]} failures
    failures=$(printf '%s\n' "${results[@]}" | grep -c 'FAILED' || true)
    echo "=== $1 summary"
    printf '    %s\n' "${results[@]}"
    echo "$1: $((count - failures - skipped)) passed, $failures failed, $skipped skipped"
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    [ -n "${step_skip_reason:-}" ] || fail "skip outside a step: $*"
    echo "$*" >"$step_skip_reason"
    exit 0
}

# What is built once and kept: Debian systems, sysroots and static libraries,
# each remade when it is a week old (the archive moves on).
# VELBORA_CACHE_DIR puts it elsewhere (a test's scratch folder).
cache_dir() {
    local cache=/var/cache/velbora
    if [ -n "${VELBORA_CACHE_DIR:-}" ]; then
        cache=$VELBORA_CACHE_DIR
    elif [ ! -w /var/cache ] && [ "$(id -u)" -ne 0 ]; then
        cache=${XDG_CACHE_HOME:-$HOME/.cache}/velbora
    fi
    mkdir -p "$cache"
    echo "$cache"
}
# Holds a lock on PATH.lock until the calling process ends: what two commands
# would make at PATH at once is made once, the second waiting to find it made.
hold_lock() {
    local fd
    exec {fd}>>"$1.lock"
    flock "$fd"
}
is_stale() {
    [ ! -s "$1" ] || [ -n "$(find "$1" -maxdepth 0 -mtime +6)" ]
}

# Every timestamp in what is built: SOURCE_DATE_EPOCH if set, else the last
# commit's. In a tree without git it is empty, and the configure step takes
# the newest release's date from CHANGELOG.md (cmake/SourceDateEpoch.cmake).
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    else
        git log -1 --format=%ct 2>/dev/null || true
    fi
}

# The checkout's tracked files as they are in the working tree, uncommitted
# changes included, copied to DIR.
copy_checkout() {
    mkdir -p "$1"
    git ls-files -z | tar --null -T - --ignore-failed-read --owner=0 --group=0 -cf - | tar -C "$1" -xf -
}

# A home folder in DIR with every XDG folder inside it, exported, so that
# whatever a game or an installer writes for the user shows up there.
use_scratch_home() {
    export HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_DATA_HOME=$1/.local/share XDG_CACHE_HOME=$1/.cache \
        XDG_STATE_HOME=$1/.local/state
    mkdir -p "$XDG_CONFIG_HOME"
}

# A value that CMake keeps in a configured tree: cached_value BUILD_DIR NAME.
cached_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# A command for the end-to-end driver to start programs with (VELBORA_LAUNCHER,
# VELBORA_WHILE_PLAYING): its words one a line, so that a word may hold spaces.
command_words() {
    printf '%s\n' "$@"
}

# A compiler cache (ccache) for the builds that test behaviour, through the
# presets' CMAKE_CXX_COMPILER_LAUNCHER: one cache per system, in the cache
# folder, which the fresh Debian systems share. The builds whose bytes are
# compared never use one: their presets and commands set no launcher, and
# their systems have no ccache (buildinfo_record checks).
use_compiler_cache() {
    local system
    # shellcheck disable=SC1091 # the running system's, read where it runs
    system=$(. /etc/os-release && echo "$ID-${VERSION_CODENAME:-$VERSION_ID}-$(uname -m)")
    CCACHE_DIR=$(cache_dir)/ccache/$system
    # No base_dir: ccache would then hand the compiler relative paths, and
    # what it builds would no longer match a build without the cache.
    export CCACHE_DIR CCACHE_MAXSIZE=1G VELBORA_COMPILER_LAUNCHER=ccache
}

# The end-to-end driver, built for this machine: it plays the games that are
# built for others too (under Wine, qemu or in a Debian system).
build_e2e_driver() {
    use_compiler_cache
    cmake --preset default >/dev/null
    cmake --build --preset default --target velbora_e2e_tests -j"$(nproc)"
}
