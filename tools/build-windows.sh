#!/usr/bin/env bash
# Cross-builds Velbora for 64-bit Windows: velbora.exe, a zip and an installer
# in build-windows/. It is built in a minimal Debian 12 system
# (tools/lib/debian-system.sh) with its mingw-w64 and NSIS, so that this
# machine's own Debian release changes no byte; SFML and FreeType are built
# there from Debian's source packages as static libraries, once, and kept in
# the cache (tools/lib/static-libs.sh). What it was built with is recorded in
# build-windows/buildinfo. With --tree, it builds the source tree TREE
# (unpacked from a release's source tarball, whose code we trust no more
# than a download's) in a sandbox (tools/lib/debian-system.sh enter
# --sandbox), records what it was built with in RECORD, and leaves its files
# in TREE/build-windows. Needs root.
# Usage: sudo bash tools/build-windows.sh [--tree TREE RECORD]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/buildinfo.sh
source tools/lib/debian-suites.sh

tree=$PWD record=$PWD/build-windows/buildinfo enter=(--bind "$PWD")
if [ "${1:-}" = --tree ]; then
    tree=$(realpath "${2:?usage: $0 [--tree TREE RECORD]}") record=$(realpath -m "${3:?usage: $0 [--tree TREE RECORD]}")
    enter=(--sandbox "$tree")
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root, to make and enter the Debian 12 system" >&2
    exit 2
fi
bash tools/lib/install-packages.sh debian-systems

suite=bookworm
packages=(cmake make g++-mingw-w64-x86-64-posix nsis librsvg2-bin icoutils)
root=$(mktemp -d /var/tmp/velbora-windows.XXXXXX)
trap 'rm -rf "$root"' EXIT
bash tools/lib/debian-system.sh unpack "$root" "$suite" "${packages[@]}"

VELBORA_STATIC_LIBS=$(bash tools/lib/static-libs.sh windows "$root")
bash tools/lib/debian-system.sh enter "$root" "${enter[@]}" --bind "$VELBORA_STATIC_LIBS" \
    env -C "$tree" VELBORA_STATIC_LIBS="$VELBORA_STATIC_LIBS" ${SOURCE_DATE_EPOCH:+SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH"} \
    bash -euc '
    cmake --preset windows
    cmake --build --preset windows -j"$(nproc)"
    cd build-windows && cpack
'
name=velbora-$(cached_value "$tree/build-windows" CMAKE_PROJECT_VERSION)-windows-x64
sources=$(cat "$VELBORA_STATIC_LIBS/sources")
buildinfo_record "$record" "$root" "$tree" \
    "Build-System: a minimal Debian $(debian_suite_field "$suite" number) ($suite), amd64: tools/lib/debian-system.sh" \
    "Compiler: $(chroot "$root" x86_64-w64-mingw32-g++-posix --version | head -n1)" \
    "Static-Libraries: $VELBORA_STATIC_LIBS" \
    "$sources" \
    "SOURCE_DATE_EPOCH: $(cached_value "$tree/build-windows" VELBORA_SOURCE_DATE_EPOCH | head -n1)"
ls -l "$tree/build-windows/velbora.exe" "$tree/build-windows/$name.zip" "$tree/build-windows/$name.exe"
