#!/usr/bin/env bash
# Builds the portable Linux game: build-portable/velbora-VERSION-linux-x64.tar.gz,
# for any x86-64 desktop with glibc 2.28 or later. It is built in a minimal
# Debian 11 (tools/lib/debian-system.sh), whose glibc is old enough that the
# game asks for nothing newer, with SFML and FreeType built static from
# Debian's sources (tools/lib/static-libs.sh) and the C++ runtime linked in.
# What it was built with is recorded in build-portable/buildinfo.
# With --tree, it builds the source tree TREE (unpacked from a release's
# source tarball, whose code we trust no more than a download's) in a
# sandbox (tools/lib/debian-system.sh enter --sandbox), records what it was
# built with in RECORD, and leaves the tarball in TREE/build-portable.
# Needs root.
# Usage: sudo bash tools/build-portable.sh [--tree TREE RECORD]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/buildinfo.sh

tree=$PWD record=$PWD/build-portable/buildinfo enter=(--bind "$PWD")
if [ "${1:-}" = --tree ]; then
    tree=$(realpath "${2:?usage: $0 [--tree TREE RECORD]}") record=$(realpath -m "${3:?usage: $0 [--tree TREE RECORD]}")
    enter=(--sandbox "$tree")
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root, to make and enter the Debian 11 system" >&2
    exit 2
fi
bash tools/lib/install-packages.sh portable

# What the game and SFML are built with; Mesa comes with libgl-dev.
packages=(g++ cmake make dpkg-dev libx11-dev libxrandr-dev libxcursor-dev libudev-dev libgl-dev)
root=$(mktemp -d /var/tmp/velbora-bullseye.XXXXXX)
trap 'rm -rf "$root"' EXIT
bash tools/lib/debian-system.sh unpack "$root" bullseye "${packages[@]}"

deps=$(bash tools/lib/static-libs.sh linux-x64 "$root")

# The tarball's timestamps, as the Debian package's (cmake/SourceDateEpoch.cmake):
# git is not in the Debian 11 system, so the last commit's date is read here;
# without one, the configure step there takes the newest release's. A tree
# of a source tarball has no git.
SOURCE_DATE_EPOCH=""
[ "$tree" != "$PWD" ] || SOURCE_DATE_EPOCH=$(source_date_epoch)

echo "Building the portable game in Debian 11, against $deps"
bash tools/lib/debian-system.sh enter "$root" "${enter[@]}" --bind "$deps" \
    env -C "$tree" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" deps="$deps" bash -euc '
    source tools/lib/common.sh
    # cmake 3.18 here: plain options, no presets.
    cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVELBORA_PORTABLE=ON \
        -DSFML_STATIC_LIBRARIES=TRUE -DCMAKE_PREFIX_PATH="$deps"
    cmake --build build-portable -j"$(nproc)"
    name=velbora-$(cached_value build-portable CMAKE_PROJECT_VERSION)-linux-x64
    SOURCE_DATE_EPOCH=$(cached_value build-portable VELBORA_SOURCE_DATE_EPOCH)
    umask 022
    rm -rf build-portable/stage
    cmake --install build-portable --strip --prefix "build-portable/stage/$name" >/dev/null
    # The same bytes from every build of the same commit: names sorted, one
    # owner and one time for all, and no name or time in the gzip header.
    tar -C build-portable/stage --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        -cf - "$name" | gzip -9n >"build-portable/$name.tar.gz"
    ls -l "build-portable/$name.tar.gz"
'
sources=$(cat "$deps/sources")
buildinfo_record "$record" "$root" "$tree" \
    "Build-System: a minimal Debian 11 (bullseye), amd64: tools/lib/debian-system.sh" \
    "Compiler: $(chroot "$root" g++ --version | head -n1)" \
    "Static-Libraries: $deps" \
    "$sources" \
    "SOURCE_DATE_EPOCH: ${SOURCE_DATE_EPOCH:-unset, from CHANGELOG.md}"
