#!/usr/bin/env bash
# Runs the README's test command on a fresh, minimal Debian system of a given
# release, as a new user would: in a chroot, as root, with no display.
# Usage: test-fresh-debian.sh SUITE [COMMAND...]
#   SUITE is a release of tools/lib/debian-suites.sh, by codename or number
#   (bookworm or 12), or testing.
#   COMMAND runs in the checkout's copy instead of `bash tools/test.sh`.
# The chroot gets the checkout's tracked files as they are in the working tree,
# uncommitted changes included, and the cache folder, read-write, where its
# compiler cache and clang-tidy's verdicts are kept for the next run. The
# minimal base system is kept in /var/cache/velbora/ and made anew when it is
# a week old. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/debian-suites.sh

suite=$(debian_suite_codename "${1:-}")
if ! debian_suite_field "$suite" number >/dev/null 2>&1; then
    echo "usage: $0 $(debian_suites_table | awk 'NR > 1 { printf "%s|%s|", $1, $2 }')testing [COMMAND...]" >&2
    exit 2
fi
shift
command=("$@")
[ ${#command[@]} -eq 0 ] && command=(bash tools/test.sh)
if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root, to make and enter the chroot" >&2
    exit 2
fi

base=$(bash tools/lib/debian-system.sh make "$suite")
work=""
# The chroot lives in memory, mounted only inside its own namespace: all that
# is left here afterwards is its empty mount point.
cleanup() {
    if [ -n "$work" ]; then rmdir "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

work=$(mktemp -d "/var/tmp/velbora-$suite.XXXXXX")
echo "Running '${command[*]}' on a fresh Debian $suite"
# A mount and PID namespace of its own: its mounts and every process in it end
# with its first process, which dies with unshare. Started in the background,
# with the terminal as its input, so that Ctrl-C ends it at once; the test
# command gets Ctrl-C back as usual.
# shellcheck disable=SC2016 # a script of its own, with its own arguments
unshare --mount --pid --fork --kill-child bash -euc '
    set -o pipefail
    source tools/lib/common.sh
    root=$1 base=$2
    shift 2
    mount -t tmpfs -o mode=755 tmpfs "$root"
    tar -C "$root" -xf "$base"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    copy_checkout "$root/root/velbora"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    # The command runs as a child, never as process 1 of the namespace: Xvfb
    # tells its parent that it is ready only when the parent is not process 1.
    bash tools/lib/debian-system.sh enter "$root" --bind "$(cache_dir)" \
        /usr/bin/env --default-signal=INT,QUIT -i HOME=/root TERM="${TERM:-dumb}" \
        bash -lc "cd /root/velbora && \"\$@\"; exit \$?" bash "$@"
' bash "$work" "$base" "${command[@]}" 0<&0 &
inside=$!
stop() {
    kill -KILL "$inside" 2>/dev/null || true
    wait "$inside" 2>/dev/null || true
    echo "Debian $suite: interrupted, run stopped" >&2
    exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
status=0
wait "$inside" || status=$?

if [ "$status" -eq 0 ]; then
    echo "Debian $suite: '${command[*]}' passed"
else
    echo "Debian $suite: '${command[*]}' failed (exit status $status)" >&2
fi
exit "$status"
