#!/usr/bin/env bash
# The scripts that run test cases by name do so through tests/lib/ctest-case.sh
# and tests/lib/gtest-case.sh. Each must fail its caller when the case named
# is missing (renamed), skipped, or failed, and pass only when it ran and
# passed: checked here on a small CTest project, and on the end-to-end driver.
# Nor does a step of those scripts, or the install test, pass unchecked, nor
# a step skipped because another was asked for by name, or for want of what
# it needs.
# Usage: named_cases_test.sh SOURCE_DIR E2E_DRIVER
set -uo pipefail
source_dir=$1 driver=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(NamedCases NONE)
enable_testing()
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Suite.Fails COMMAND false)
add_test(NAME Suite.Skips COMMAND sh -c "exit 77")
set_tests_properties(Suite.Skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Cases/Suite.Passes/1 COMMAND true)
CMAKE
cmake -S "$scratch" -B "$scratch/build" >/dev/null || exit 1

passed=0 failures=0
# expect pass|fail RUNNER ARGS...: the runner's verdict on the named cases.
expect() {
    local wanted=$1 got=pass
    shift
    "$@" >"$scratch/log" 2>&1 || got=fail
    if [ "$got" = "$wanted" ]; then
        passed=$((passed + 1))
    else
        failures=$((failures + 1))
        echo "FAIL: expected $wanted from: ${*:2}" >&2
        cat "$scratch/log" >&2
    fi
}
# holds WHAT COMMAND...: what the last run showed; WHAT names it where not.
holds() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failures=$((failures + 1))
        echo "FAIL: $what" >&2
        cat "$scratch/log" >&2
    fi
}
ctest_case=(bash "$source_dir/tests/lib/ctest-case.sh" "$scratch/build")
expect pass "${ctest_case[@]}" Suite.Passes
expect pass "${ctest_case[@]}" Cases/Suite.Passes/1
expect pass "${ctest_case[@]}" Suite.Passes Cases/Suite.Passes/1
expect fail "${ctest_case[@]}" Suite.Renamed
expect fail "${ctest_case[@]}" Suite.Passes Suite.Renamed
expect fail "${ctest_case[@]}" Suite.Pass
expect fail "${ctest_case[@]}" Suite.Skips
expect fail "${ctest_case[@]}" Suite.Fails

gtest_case=(env -u VELBORA_MISSING bash "$source_dir/tests/lib/gtest-case.sh" "$driver")
expect pass "${gtest_case[@]}" Cases/GameCannotStart.SaysWhyAndExitsOne/DisplayUnset
expect fail "${gtest_case[@]}" Cases/GameCannotStart.SaysWhyAndExitsOne/Renamed
expect fail "${gtest_case[@]}" GameCannotStartOnThisSystem.SaysWhatIsMissing

# The driver starts the game through a launcher whose words may hold spaces,
# as a checkout's path can.
mkdir "$scratch/a launcher"
cat >"$scratch/a launcher/launch.sh" <<'LAUNCH'
touch "$(dirname "$0")/ran"
exec "$@"
LAUNCH
expect pass env VELBORA_LAUNCHER="$(printf '%s\n' bash "$scratch/a launcher/launch.sh")" \
    "${gtest_case[@]}" Cases/GameCannotStart.SaysWhyAndExitsOne/DisplayUnset
holds "the game was not started through the launcher" test -e "$scratch/a launcher/ran"
# A case that needs a server of another kind than a desktop's fails on a shared display.
expect fail env VELBORA_DISPLAY=:64999 "${gtest_case[@]}" Cases/GameCannotStart.SaysWhyAndExitsOne/SixteenBitServer
holds "the driver did not refuse the shared display" grep -q 'X server of its own kind' "$scratch/log"

# They run in steps (tests/lib/harness.sh): a command that fails midway ends
# its step, failed, though the caller tests the step's status. A runner of
# `("$@") || ...`, as bash ignores set -e there, would let it run on and pass.
cat >"$scratch/steps.sh" <<'STEPS'
set -euo pipefail
source "$1/tests/lib/harness.sh"
if [ "$2" = unchecked ]; then
    step() { ("${@:2}") || failed=1; }
fi
fails_midway() {
    false
    touch ran-on
}
mkdir "$3" && cd "$3"
step "fails midway" fails_midway || true
[ ! -e ran-on ] || { echo "the step ran on after its failure"; exit 0; }
exit "$failed"
STEPS
expect fail bash "$scratch/steps.sh" "$source_dir" step "$scratch/step"
expect pass bash "$scratch/steps.sh" "$source_dir" unchecked "$scratch/unchecked"

# A suite asked for steps by name runs those alone: the others are said to
# be skipped and are never counted as passed; a name that is no step fails
# the suite, listing the steps.
cat >"$scratch/named.sh" <<'NAMED'
set -euo pipefail
source "$1/tests/lib/harness.sh"
only_steps "${@:2}"
trap 'summary named' EXIT
step "first" touch "$PWD/first-ran" || true
step "second" true || true
step "fails" false || true
steps_asked_exist || true
exit "$failed"
NAMED
mkdir "$scratch/named" && cd "$scratch/named" || exit 1
expect pass bash "$scratch/named.sh" "$source_dir" second
only_second_ran() {
    [ ! -e first-ran ] && grep -q '^ *first  *skipped, not asked for' "$scratch/log" &&
        grep -qx 'named: 1 passed, 0 failed, 2 skipped' "$scratch/log"
}
holds "a step not asked for ran, or was not reported skipped" only_second_ran
expect fail bash "$scratch/named.sh" "$source_dir" second fails
expect fail bash "$scratch/named.sh" "$source_dir" second Second
unknown_named() { grep -q "no step named: 'Second'" "$scratch/log" && grep -qx '    fails' "$scratch/log"; }
holds "an unknown step was not named, or the steps not listed" unknown_named
expect pass bash "$scratch/named.sh" "$source_dir" first
holds "the step asked for did not run" test -e first-ran

# A step that skips itself, whose prerequisite is missing, is reported
# skipped with its reason and never passed; asked for by name, it fails the
# suite. One that fails before it skips has failed.
cat >"$scratch/skips.sh" <<'SKIPS'
set -euo pipefail
source "$1/tests/lib/harness.sh"
only_steps "${@:2}"
trap 'summary skips' EXIT
step "runs" true || true
step "skips" skip "no old release to start from" || true
fails_then_skips() {
    false
    skip "too late"
}
step "fails, then skips" fails_then_skips || true
steps_asked_exist || true
exit "$failed"
SKIPS
expect fail bash "$scratch/skips.sh" "$source_dir"
skip_reported() {
    grep -q '^ *skips  *skipped: no old release to start from' "$scratch/log" &&
        grep -q '^ *fails, then skips  *FAILED' "$scratch/log" && grep -qx 'skips: 1 passed, 1 failed, 1 skipped' "$scratch/log"
}
holds "a skipped step was not reported skipped with its reason, or a failed one was" skip_reported
expect pass bash "$scratch/skips.sh" "$source_dir" runs
expect fail bash "$scratch/skips.sh" "$source_dir" skips
holds "a step asked for and skipped was not named" grep -q "FAIL: 'skips', asked for by name, was skipped" "$scratch/log"

# A step's setup runs once, in the suite's own shell, and only where a step
# that needs it runs: one step asked for by name costs only its own setting up.
cat >"$scratch/needs.sh" <<'NEEDS'
set -euo pipefail
source "$1/tests/lib/harness.sh"
only_steps "${@:2}"
trap 'summary needs' EXIT
display() { echo made >>display-made && export SHARED=display; }
plays() { test "$SHARED" = display; }
step "alone" true || true
step --needs display "plays" plays || true
step --needs display "plays again" plays || true
steps_asked_exist || true
exit "$failed"
NEEDS
mkdir "$scratch/needs" && cd "$scratch/needs" || exit 1
expect pass bash "$scratch/needs.sh" "$source_dir" alone
holds "a setup ran for a step that does not need it" test ! -e display-made
expect pass bash "$scratch/needs.sh" "$source_dir"
holds "a setup ran other than once for the steps that need it" test "$(cat display-made)" = made
cd "$source_dir" || exit 1

# The install test, on a machine without the tools it checks with (here with
# only what it needs to start), fails rather than passing unchecked.
mkdir "$scratch/bare"
ln -s "$(command -v mktemp)" "$(command -v rm)" "$scratch/bare/"
expect fail env PATH="$scratch/bare" "$BASH" "$source_dir/tests/install/check_install.sh" "$source_dir" "$scratch" 0 c++ ""
holds "the install test did not fail for want of its tools" \
    grep -q 'missing desktop-file-validate appstreamcli mandoc lintian hardening-check' "$scratch/log"

echo "named cases: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
