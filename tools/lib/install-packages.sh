#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that Velbora needs and that are missing.
# Usage: install-packages.sh PURPOSE, one of those in the usage line below
set -euo pipefail

build_packages=(g++ cmake make libsfml-dev libx11-dev)
# Mesa's software OpenGL and a virtual X server, for machines without a display.
display_packages=(xvfb xauth libgl1-mesa-dri)
# ccache: the compiler cache of the builds that test behaviour (use_compiler_cache
# in common.sh); clang, for its preprocessor, and jq read the compile database
# for clang-tidy's cache (tools/lib/clang-tidy-cached.sh).
test_packages=(libgtest-dev libx11-dev libxtst-dev desktop-file-utils dpkg-dev file
    lintian devscripts appstream mandoc
    libbenchmark-dev clang-tidy clang-format shellcheck valgrind ccache
    clang jq)
# The start-up benchmark starts programs through the end-to-end driver.
bench_packages=(libbenchmark-dev libxtst-dev)
clang_packages=(clang)
# The end-to-end driver, built for this machine; it also plays games built for another.
e2e_packages=(libgtest-dev libx11-dev libxtst-dev ccache)
screenshot_packages=("${e2e_packages[@]}" netpbm)
# The Windows files are built in a Debian system of their own (tools/build-windows.sh);
# here their headers and resources are read.
windows_packages=(binutils-mingw-w64-x86-64 icoutils)
# The Windows sources' clang-tidy reads the C++ headers of the Windows compiler.
wine_packages=(wine wine64 x11-utils xdotool inotify-tools g++-mingw-w64-x86-64-posix clang-tidy clang jq)
# The install test checks the arm64 package with the same tools as the native one.
arm64_packages=(cmake make g++-aarch64-linux-gnu qemu-user-static mmdebstrap dpkg-dev file lintian
    desktop-file-utils devscripts appstream mandoc)
# Signing and checking a release (its changelog read by the build's own
# parser), and the Debian systems it is built in.
release_packages=(gnupg gpgv mmdebstrap dpkg-dev cmake)
# Minimal Debian systems, made on this machine (tools/lib/debian-system.sh).
debian_system_packages=(mmdebstrap)
# The portable build's Debian 11 system and its sources on this machine; its
# tests play it through the native driver and check it with binutils.
portable_packages=("${debian_system_packages[@]}" xz-utils binutils desktop-file-utils)

case "${1:-}" in
    play) wanted=("${build_packages[@]}" "${display_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${display_packages[@]}" "${test_packages[@]}") ;;
    bench) wanted=("${build_packages[@]}" "${display_packages[@]}" "${bench_packages[@]}") ;;
    clang) wanted=("${build_packages[@]}" "${display_packages[@]}" "${test_packages[@]}" "${clang_packages[@]}") ;;
    screenshots) wanted=("${build_packages[@]}" "${display_packages[@]}" "${screenshot_packages[@]}") ;;
    windows) wanted=("${windows_packages[@]}") ;;
    wine) wanted=("${build_packages[@]}" "${display_packages[@]}" "${e2e_packages[@]}" "${windows_packages[@]}" "${wine_packages[@]}") ;;
    arm64) wanted=("${build_packages[@]}" "${display_packages[@]}" "${e2e_packages[@]}" "${arm64_packages[@]}") ;;
    portable) wanted=("${build_packages[@]}" "${display_packages[@]}" "${e2e_packages[@]}" "${portable_packages[@]}") ;;
    debian-systems) wanted=("${debian_system_packages[@]}") ;;
    release) wanted=("${release_packages[@]}") ;;
    *) echo "usage: $0 play|test|bench|clang|screenshots|windows|wine|arm64|portable|debian-systems|release" >&2; exit 2 ;;
esac

find_missing() {
    missing=()
    for package in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
}
find_missing
[ ${#missing[@]} -eq 0 ] && exit 0
# One install at a time (CI installs the later stages' packages in the
# background): apt would refuse the second, so it waits, then looks again.
exec {lock}>>/tmp/velbora-install-packages.lock
flock "$lock"
find_missing
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
# An install cut short (say by Ctrl-C) leaves dpkg's work half done, and apt-get refuses to go on until it is finished.
if [ -n "$(dpkg --audit 2>/dev/null)" ]; then
    echo "dpkg was interrupted before: finishing its work with dpkg --configure -a"
    "${sudo[@]}" dpkg --configure -a
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
