#!/usr/bin/env bash
# Installs the Debian packages of a release where players install them and
# plays them: each amd64 package with dpkg in a fresh minimal system of its
# own Debian release that holds only what the package depends on (and Mesa's
# drivers), and the Debian 12 arm64 package under qemu-user against an arm64
# tree of its release. The native end-to-end driver plays each game. Runs every
# step, then prints each one's verdict and time. Needs root.
# Usage: test-packages.sh RELEASE_DIR (made by tools/release.sh)
set -euo pipefail
release=$(realpath "${1:?usage: $0 RELEASE_DIR}")
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh

scratch=$(mktemp -d /var/tmp/velbora-packages-test.XXXXXX)
finish() {
    rm -rf "$scratch"
    summary packages
}
trap finish EXIT
bash tools/lib/install-packages.sh arm64
# The release's own version: the checkout may have moved on since it was made.
version=$(release_version_listed "$release/SHA256SUMS")
[ -n "$version" ] || fail "$release/SHA256SUMS lists no source tarball"
played=(RealGame.WindowAndFirstFrame RealGame.StandingStillIsCaughtByTheFourthMove
    RealGame.CloseRequestWhilePlayingExitsZero)

# The packages a .deb depends on, by name: the versions are dpkg's to check.
depends_of() {
    dpkg-deb --field "$1" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep .
}

# dpkg installs the package in a system of SUITE that has only its
# dependencies, so that a dependency it lacks fails the install; then the
# installed game plays.
install_and_play() {
    local suite=$1 deb=$2 root=$scratch/root-$1
    local packages
    mapfile -t packages < <(depends_of "$deb")
    bash tools/lib/debian-system.sh unpack "$root" "$suite" "${packages[@]}" libgl1-mesa-dri
    cp "$deb" "$root/tmp/"
    bash tools/lib/debian-system.sh enter "$root" dpkg -i "/tmp/$(basename "$deb")" || fail "dpkg could not install $deb"
    VELBORA_LAUNCHER=$(command_words bash "$PWD/tools/lib/debian-system.sh" enter "$root" --x11) \
        VELBORA_GAME=/usr/games/velbora \
        bash tools/lib/ctest-case.sh build "${played[@]}" || fail "the installed game did not play"
}

# The arm64 game, from its package, under qemu-user with its release's
# libraries: Debian 12's. Under qemu-user, Debian 13's Mesa opens the game's
# window but shows no picture within the end-to-end tests' limits; that
# package is built and checked by lintian with the release.
play_arm64() {
    local suite=$1 deb=$2 sysroot
    sysroot=$(bash tools/lib/arm64-sysroot.sh "$suite")
    dpkg-deb --extract "$deb" "$scratch/arm64-$suite"
    VELBORA_LAUNCHER=$(command_words qemu-aarch64-static -L "$sysroot") \
        VELBORA_GAME="$scratch/arm64-$suite/usr/games/velbora" \
        bash tools/lib/ctest-case.sh build "${played[@]}" || fail "the arm64 game did not play"
}

step "native end-to-end driver" build_e2e_driver || exit 1
for entry in "${release_suites[@]}"; do
    suite=${entry%:*} number=${entry#*:}
    deb=$release/velbora_$version-$(release_debian_revision "$number")
    step "amd64 package in Debian $number" install_and_play "$suite" "${deb}_amd64.deb" || true
    if [ "$suite" = bookworm ]; then
        step "arm64 package of Debian $number" play_arm64 "$suite" "${deb}_arm64.deb" || true
    fi
done
exit "$failed"
