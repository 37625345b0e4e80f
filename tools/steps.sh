# Sourced by the test scripts that run several steps: `step NAME COMMAND...`
# runs one, says its verdict and time in `results`, and sets `failed` if it
# failed; the script prints the results at its end.
results=()
failed=0
step() {
    local name=$1 started=$SECONDS status=0 verdict=passed
    shift
    echo "=== $name: $*"
    "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        verdict="FAILED (exit status $status)"
        failed=1
    fi
    results+=("$(printf '%-36s %-26s %4d s' "$name" "$verdict" $((SECONDS - started)))")
    return "$status"
}
