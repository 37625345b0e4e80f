#!/usr/bin/env bash
# Prints the path of an arm64 Debian tree to build the game against: its
# libraries and headers, and Mesa's drivers, with which the arm64 game draws
# its window under qemu-user. Kept in the cache; made anew when it is a week
# old or when its packages or the way it is made change.
# Usage: arm64-sysroot.sh [SUITE], the oldest release of tools/lib/debian-suites.sh by default.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/lib/common.sh
source tools/lib/debian-suites.sh

suite=$(debian_suite_codename "${1:-$(debian_suites | head -n1)}")
# The C++ library of the release's g++-aarch64-linux-gnu.
libstdcxx=$(debian_suite_field "$suite" libstdcxx) || exit 2
# Xlib for the game's start-up check, GoogleTest for its unit tests.
packages=(libc6-dev "$libstdcxx" libsfml-dev libx11-dev libgtest-dev libgl1-mesa-dri)

mirror=$(bash tools/lib/debian-system.sh mirror)

make_sysroot() {
    local root=$1 deb aptopts=() option
    option=$(bash tools/lib/debian-system.sh apt-option "$suite")
    [ -z "$option" ] || aptopts=(--aptopt="$option")
    # Unpacked only: no package's scripts run, so no arm64 program runs here.
    # mmdebstrap runs no customize hook for this variant: apt's lists are kept
    # until the sysroot has recorded where it came from.
    mmdebstrap --arch=arm64 --variant=extract --format=directory --skip=cleanup/apt/cache,cleanup/apt/lists \
        "${aptopts[@]}" --include="$(IFS=,; echo "${packages[*]}")" "$suite" "$root" "$mirror"
    bash tools/lib/debian-system.sh record-archive "$mirror" "$root"
    rm -rf "$root"/var/lib/apt/lists/*
    # dpkg-shlibdeps reads the libraries' dependency information from here,
    # as from a package being built (see cmake/Packaging.cmake).
    mkdir "$root/DEBIAN"
    touch "$root/DEBIAN/shlibs" "$root/DEBIAN/symbols"
    for deb in "$root"/var/cache/apt/archives/*.deb; do
        rm -rf "$root/DEBIAN/control"
        dpkg-deb --control "$deb" "$root/DEBIAN/control"
        for file in shlibs symbols; do
            if [ -f "$root/DEBIAN/control/$file" ]; then
                cat "$root/DEBIAN/control/$file" >>"$root/DEBIAN/$file"
            fi
        done
    done
    rm -rf "$root/DEBIAN/control" "$root"/var/cache/apt/archives/*.deb
    # Unpacked packages of a merged-/usr release (Debian 13) have no /lib, where
    # every arm64 program asks for its loader: a system gets it from base-files.
    for dir in bin lib sbin; do
        if [ ! -e "$root/$dir" ]; then ln -s "usr/$dir" "$root/$dir"; fi
    done
}

key=$({ echo "$suite $mirror ${packages[*]}"; declare -f make_sysroot; } | sha256sum | cut -c1-12)
sysroots=$(cache_dir)/arm64-sysroot
sysroot=$sysroots/$suite-$key
mkdir -p "$sysroots"
hold_lock "$sysroot"
if is_stale "$sysroot/DEBIAN/symbols"; then
    echo "Making an arm64 Debian $suite to build against, kept in $sysroot" >&2
    new=$sysroots/new.$$
    trap 'rm -rf "$new"' EXIT
    make_sysroot "$new" >&2
    # Older ones only: a sysroot made another way may be in use by another checkout's build.
    find "$sysroots" -maxdepth 1 -name "$suite-*" -mtime +6 -exec rm -rf {} +
    mv "$new" "$sysroot"
fi
echo "$sysroot"
