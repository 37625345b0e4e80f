#!/usr/bin/env bash
# Cross-builds Velbora for 64-bit Windows: velbora.exe, a zip and an installer
# in build-windows/. It is built in a minimal Debian 12 system
# (tools/lib/debian-system.sh) with its mingw-w64 and NSIS, so that this
# machine's own Debian release changes no byte; SFML and FreeType are built
# there from Debian's source packages as static libraries, once, and kept in
# the cache (tools/lib/static-libs.sh). What it was built with is recorded in
# build-windows/buildinfo. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/debian-suites.sh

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
bash tools/lib/debian-system.sh enter "$root" --bind "$PWD" --bind "$VELBORA_STATIC_LIBS" \
    env -C "$PWD" VELBORA_STATIC_LIBS="$VELBORA_STATIC_LIBS" ${SOURCE_DATE_EPOCH:+SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH"} \
    bash -euc '
    cmake --preset windows
    cmake --build --preset windows -j"$(nproc)"
    cd build-windows && cpack
'
name=velbora-$(cached_value build-windows CMAKE_PROJECT_VERSION)-windows-x64
sources=$(cat "$VELBORA_STATIC_LIBS/sources")
write_build_environment build-windows/buildinfo "$root" . \
    "Build-System: a minimal Debian $(debian_suite_field "$suite" number) ($suite), amd64: tools/lib/debian-system.sh" \
    "Compiler: $(chroot "$root" x86_64-w64-mingw32-g++-posix --version | head -n1)" \
    "Static-Libraries: $VELBORA_STATIC_LIBS" \
    "$sources" \
    "SOURCE_DATE_EPOCH: $(cached_value build-windows VELBORA_SOURCE_DATE_EPOCH)"
ls -l build-windows/velbora.exe "build-windows/$name.zip" "build-windows/$name.exe"
