#!/usr/bin/env bash
# Runs a command in an unpacked Debian system (see tools/debian-base.sh), as
# root, with /proc, /sys, /dev and the X server's sockets of this machine, and
# each DIR given with --bind at the same path. The mounts are made in a mount
# namespace of the command's own, so they end with it and nothing is left
# mounted. The command replaces this script, keeping its process ID: the
# end-to-end tests use it as their launcher. Needs root.
# Usage: in-debian.sh ROOT [--bind DIR]... COMMAND...
set -euo pipefail

root=${1:?usage: $0 ROOT [--bind DIR]... COMMAND...}
shift
binds=()
while [ "${1:-}" = --bind ]; do
    binds+=("$(realpath "$2")")
    shift 2
done
[ $# -gt 0 ] || { echo "usage: $0 ROOT [--bind DIR]... COMMAND..." >&2; exit 2; }

exec unshare --mount bash -euc '
    root=$1 count=$2
    shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root/tmp/.X11-unix"
    [ -d /tmp/.X11-unix ] && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    for dir in "${@:1:$count}"; do
        mkdir -p "$root/$dir"
        mount --bind "$dir" "$root/$dir"
    done
    shift "$count"
    exec chroot "$root" "$@"
' bash "$root" "${#binds[@]}" "${binds[@]}" "$@"
