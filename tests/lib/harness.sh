# shellcheck shell=bash
# The test suites' harness, as git's t/ has one: steps run by name, each with
# a verdict, and prerequisites set up only for the steps that need them.
# Sourced by the suites and the scripts that run stages of steps.

# The step runner: `step NAME COMMAND...` runs one step in a subshell of its
# own, records its verdict and time, and carries on after a failure, so that
# one run shows every failure; `summary NAME` prints the verdicts, and the
# script ends with `exit "$failed"`. `fail REASON` ends the step (or a script
# outside any step) as failed, and so does any command in it that fails;
# `skip REASON` ends the step as skipped with that reason, never passed.
# `only_steps NAME...` runs the steps so named alone, as a test framework runs
# one case: each other step is reported skipped, never passed, and
# `steps_asked_exist` fails, listing the steps, where a name matched none.
# `step --needs SETUP NAME COMMAND...` first runs the function SETUP, once for
# the whole run and in the script's own shell (what it starts and exports
# lasts), and only when a step that needs it runs: one step asked for by name
# costs only its own setting up. A SETUP that fails ends the run, as it would
# have at the top of the script.
results=()
failed=0
skipped=0
step_names=()
asked_steps=()
only_steps() {
    asked_steps=("$@")
}
prepared=()
prepare() {
    if ! printf '%s\n' "${prepared[@]}" | grep -qxF -- "$1"; then
        prepared+=("$1")
        echo "=== setting up: $1"
        "$1" || fail "setting up $1 failed"
    fi
}
step() {
    local step_needs=()
    while [ "${1:-}" = --needs ]; do
        step_needs+=("$2")
        shift 2
    done
    # Names of its own: bash's locals are seen by the functions a step calls.
    local step_name=$1 step_started=$SECONDS step_status=0 step_verdict=passed step_skip_reason=""
    shift
    local step_command=("$@")
    if [ ${#asked_steps[@]} -gt 0 ] && ! printf '%s\n' "${asked_steps[@]}" | grep -qxF -- "$step_name"; then
        skip_step "$step_name" "not asked for"
        return 0
    fi
    step_names+=("$step_name")
    local setup
    for setup in "${step_needs[@]}"; do prepare "$setup"; done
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

# A home folder in DIR with every XDG folder inside it, exported, so that
# whatever a game or an installer writes for the user shows up there.
use_scratch_home() {
    export HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_DATA_HOME=$1/.local/share XDG_CACHE_HOME=$1/.cache \
        XDG_STATE_HOME=$1/.local/state
    mkdir -p "$XDG_CONFIG_HOME"
}

# A command for the end-to-end driver to start programs with (VELBORA_LAUNCHER,
# VELBORA_WHILE_PLAYING): its words one a line, so that a word may hold spaces.
command_words() {
    printf '%s\n' "$@"
}
