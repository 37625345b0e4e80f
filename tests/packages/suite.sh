#!/usr/bin/env bash
# Installs the Debian packages of a release where players install them and
# plays them: each amd64 package by the README's install command, run as
# written in a folder holding every package of the release, in a fresh minimal
# system of its own Debian release that holds only what the package depends on
# (and Mesa's drivers), and again over the package of each older release
# (RELEASES), which that command must upgrade; and the arm64 packages that play under qemu-user there
# (tools/lib/debian-suites.sh) against an arm64 tree of their release. The
# native end-to-end driver plays each game, started as a desktop would start
# its menu entry, with a PATH that lacks /usr/games. Runs every step, then
# prints each one's verdict and time, or runs the STEPs named alone. Needs root.
# Usage: suite.sh RELEASE_DIR [STEP...] (RELEASE_DIR made by tools/release.sh), from anywhere
set -euo pipefail
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
suite_arguments "$@"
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

# The install command of the README's Download table for Debian NUMBER.
readme_install_command() {
    sed -n '/^## Download/,/^## /p' README.md |
        sed -n "s/^| Debian $1[^0-9].*\`\(sudo apt install [^\`]*\)\`.*/\1/p"
}

# An older release's amd64 package for Debian NUMBER (SUITE), built in TREE
# as that release built it: in a Debian system of SUITE, by its deb preset.
build_old_package() {
    local suite=$1 number=$2 tree=$3 root=$scratch/old-$1
    bash tools/lib/debian-system.sh unpack "$root" "$suite" g++ cmake make libsfml-dev libx11-dev dpkg-dev file ||
        return 1
    bash tools/lib/debian-system.sh enter "$root" --bind "$tree" env -C "$tree" \
        VELBORA_DEBIAN_REVISION="$(release_debian_revision "$number")" VELBORA_DEBIAN_SUITE="$suite" bash -euc '
        umask 022
        cmake --preset deb && cmake --build --preset deb -j"$(nproc)" && cd build-deb && cpack -G DEB'
}

# The README's command installs the package in a system of SUITE that has only
# its dependencies (and sudo, which the command runs), so that a dependency it
# lacks fails the install, from a folder that holds every package of the
# release; then the game plays, started by its menu entry's Exec line with a
# PATH that lacks /usr/games, as a session's may. Given an older release,
# VERSION made from COMMIT, its package is installed first with apt, and the
# README's command upgrades it; a release not older than this one, or with no
# package for this Debian release, skips the step.
# Usage: install_and_play SUITE DEB [VERSION COMMIT]
install_and_play() {
    local suite=$1 deb=$2 old_version=${3:-} old_commit=${4:-} root=$scratch/root-$1 number
    local packages command exec old_deb old_files old
    [ -f "$deb" ] || fail "the release has no $(basename "$deb")"
    number=$(debian_suite_field "$suite" number) || return 1
    if [ -n "$old_version" ]; then
        dpkg --compare-versions "$old_version" lt "$version" ||
            skip "$old_version is not older than the version under test, $version"
        old_deb=velbora_$old_version-$(release_debian_revision "$number")_amd64.deb
        old_files=$(release_old_files "$old_commit" "$old_version") || fail "$old_commit names no release files"
        grep -qxF "$old_deb" <<<"$old_files" || skip "$old_version made no package for Debian $number"
    fi
    command=$(readme_install_command "$number")
    [ -n "$command" ] || fail "README.md's Download table has no install command for Debian $number"
    mapfile -t packages < <(depends_of "$deb")
    rm -rf "$root"
    bash tools/lib/debian-system.sh unpack "$root" "$suite" "${packages[@]}" libgl1-mesa-dri sudo || return 1
    mkdir -p "$root/tmp/release" && cp "$release"/*.deb "$root/tmp/release/" && chmod -R a+rX "$root/tmp/release" ||
        return 1
    if [ -n "$old_version" ]; then
        old=$(release_old_file "$old_commit" "build-deb/$old_deb" build_old_package "$suite" "$number") ||
            fail "$old_version's package did not build"
        cp "$old" "$root/tmp/old.deb" || return 1
        bash tools/lib/debian-system.sh enter "$root" apt-get install -y /tmp/old.deb ||
            fail "$old_version's package did not install in Debian $number"
        # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
        [ "$(chroot "$root" dpkg-query -W -f='${Version}' velbora)" = "$(dpkg-deb -f "$old" Version)" ] ||
            fail "$old_version's package is not the one installed"
    fi
    echo "In Debian $number, in a folder of every package: $command"
    bash tools/lib/debian-system.sh enter "$root" bash -euc "cd /tmp/release && $command" ||
        fail "the README's install command failed in Debian $number: $command"
    # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
    [ "$(chroot "$root" dpkg-query -W -f='${Version} ${Architecture}' velbora)" = \
        "$(dpkg-deb -f "$deb" Version) $(dpkg-deb -f "$deb" Architecture)" ] ||
        fail "the README's install command did not install $(basename "$deb")"
    exec=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/io.github.velbora.Velbora.desktop")
    case "$exec" in
        "" | *" "* | *%*) fail "the menu entry's Exec line is not the game alone: $exec" ;;
    esac
    VELBORA_LAUNCHER=$(command_words bash "$PWD/tools/lib/debian-system.sh" enter "$root" --x11 \
        env PATH=/usr/local/bin:/usr/bin:/bin) VELBORA_GAME=$exec bash tests/lib/ctest-case.sh build "${played[@]}" ||
        fail "the installed game did not play, started as its menu entry says: $exec"
}

# The arm64 game, from its package, under qemu-user with its release's
# libraries. Where a release's Mesa shows no picture there within the
# end-to-end tests' limits, its package is built and checked by lintian with
# the release.
play_arm64() {
    local suite=$1 deb=$2 sysroot
    [ -f "$deb" ] || fail "the release has no $(basename "$deb")"
    sysroot=$(bash tools/lib/arm64-sysroot.sh "$suite")
    dpkg-deb --extract "$deb" "$scratch/arm64-$suite"
    VELBORA_LAUNCHER=$(command_words qemu-aarch64-static -L "$sysroot") \
        VELBORA_GAME="$scratch/arm64-$suite/usr/games/velbora" \
        bash tests/lib/ctest-case.sh build "${played[@]}" || fail "the arm64 game did not play"
}

history=$(release_history) || fail "RELEASES cannot be read"
mapfile -t releases <<<"$history"
build_e2e_driver || fail "the end-to-end driver did not build"
for entry in "${release_suites[@]}"; do
    suite=${entry%:*} number=${entry#*:}
    deb=$release/velbora_$version-$(release_debian_revision "$number")
    step "amd64 package in Debian $number" install_and_play "$suite" "${deb}_amd64.deb" || true
    for old in "${releases[@]}"; do
        step "amd64 package in Debian $number over ${old% *}'s" \
            install_and_play "$suite" "${deb}_amd64.deb" "${old% *}" "${old#* }" || true
    done
    if [ "$(debian_suite_field "$suite" arm64)" = plays ]; then
        step "arm64 package of Debian $number" play_arm64 "$suite" "${deb}_arm64.deb" || true
    fi
done
steps_asked_exist || true
exit "$failed"
