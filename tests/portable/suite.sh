#!/usr/bin/env bash
# Proves the portable Linux tarball of a release folder: the executable's
# contract with the systems it is for, its notices against the linker's map,
# every end-to-end test in fresh minimal Debian 11 and Debian testing systems
# that have no SFML, only what the game's README.txt asks for (X11's
# libraries, libudev, libGL and Mesa), the first frame and the idle loss in
# Debian 12 and 13 systems too, and install.sh into a scratch home. That the
# tarball builds again to the same bytes is the release's verification's
# (tools/verify-release.sh). Each game is started through the end-to-end
# tests' launcher, which enters its system. Runs every step, or the STEPs
# named, then prints each one's verdict and time. Needs root.
# RELEASE_DIR holds the tarball as tools/release.sh names it; beside it
# (release_build_records) lies the linker's map. Its version is SHA256SUMS's;
# where there is none (files built from this checkout by
# tools/test-portable.sh), this checkout's.
# Usage: suite.sh RELEASE_DIR [STEP...], from anywhere
set -euo pipefail
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
suite_arguments "$@"
source tools/lib/common.sh
source tools/lib/release.sh

scratch=$(mktemp -d /var/tmp/velbora-portable-test.XXXXXX)
finish() {
    rm -rf "$scratch"
    summary portable
}
trap finish EXIT

version=$(release_folder_version "$release")
package=velbora-$version-linux-x64
shipped=$release/$package.tar.gz
map=$(release_build_records "$release")/portable/velbora.map
[ -f "$shipped" ] || fail "$release holds no $package.tar.gz"
echo "Testing the portable tarball in $release"
tar -C "$scratch" -xzf "$shipped"
unpacked=$scratch/$package
step "version" bash tests/version/check_version.sh "$version" \
    file-name "$shipped" metainfo "$unpacked/io.github.velbora.Velbora.metainfo.xml" manpage "$unpacked/velbora.6" || true

# The contract, on the executable from the tarball; and on a program that
# breaks it, which must fail, naming what it breaks.
contract_catches_breaches() {
    echo 'int main() { throw 1; }' | g++ -x c++ - -o "$scratch/breach"
    if bash tests/portable/contract.sh "$scratch/breach" 2>"$scratch/breach.log"; then
        fail "the contract test passed a program linked to the system's libstdc++"
    fi
    grep -q 'needs libstdc++.so.6' "$scratch/breach.log" && grep -q 'needs CXXABI_' "$scratch/breach.log" &&
        grep -q 'needs GLIBC_2\.3[4-9]' "$scratch/breach.log"
}
step "contract" bash tests/portable/contract.sh "$unpacked/velbora" || true
step "contract test catches breaches" contract_catches_breaches || true

# The notices: each file the linker took is named; a linked file that nothing
# built here and no Debian package holds stops the notices being written.
notices_refuse_unknown_code() {
    printf 'Archive member included to satisfy reference by file (symbol)\n\n%s\n%s\n' \
        '/opt/elsewhere/libmystery.a(mystery.o)' '                              main.o (mystery)' >"$scratch/mystery.map"
    mkdir -p "$scratch/no-notices"
    if bash cmake/third-party-notices.sh "$scratch/mystery.map" "$scratch/no-notices" lf "$scratch/mystery.txt" \
        2>"$scratch/mystery.log"; then
        fail "notices were written for a map with an unknown library"
    fi
    grep -q libmystery.a "$scratch/mystery.log" && [ ! -e "$scratch/mystery.txt" ]
}
step "notices" bash tests/notices/check_notices.sh "$map" "$unpacked/THIRD-PARTY-NOTICES.txt" || true
step "notices refuse unknown code" notices_refuse_unknown_code || true

# The end-to-end driver runs here, built natively, and plays every game below.
e2e_driver() {
    build_e2e_driver || fail "the end-to-end driver did not build"
}

# install.sh for the current user, and under a prefix with a space, in a
# scratch home: a valid menu entry that starts the installed game, and an
# uninstall that leaves the home as it was.
install_and_uninstall() {
    local home=$scratch/home prefix=$1 options=() entry
    # Each step runs in a subshell: the scratch home is this step's alone.
    use_scratch_home "$home"
    [ -n "$prefix" ] && options=(--prefix "$prefix")
    (cd "$home" && find . | sort) >"$scratch/home-before"
    sh "$unpacked/install.sh" "${options[@]}" || fail "install.sh failed"
    prefix=${prefix:-$home/.local}
    entry=$prefix/share/applications/io.github.velbora.Velbora.desktop
    desktop-file-validate "$entry" || fail "the menu entry is not valid"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$entry").svg" ] ||
        fail "no icon for the menu entry"
    [ "$(sed -n 's/^Exec=//p' "$entry")" = "\"$prefix/share/velbora/current/velbora\"" ] ||
        fail "the menu entry does not start the installed game"
    VELBORA_GAME="$prefix/bin/velbora" bash tests/lib/ctest-case.sh build RealGame.CloseRequestWhilePlayingExitsZero ||
        fail "the installed game did not play"
    sh "$unpacked/install.sh" "${options[@]}" --uninstall || fail "install.sh --uninstall failed"
    (cd "$home" && find . | sort) >"$scratch/home-after"
    diff "$scratch/home-before" "$scratch/home-after" || fail "the uninstall left the above"
    [ ! -e "$prefix" ] || fail "the uninstall left $prefix"
}
step --needs e2e_driver "install.sh into ~/.local" install_and_uninstall "" || true
step --needs e2e_driver "install.sh --prefix" install_and_uninstall "$scratch/home/games dir" || true

# This build's game, installed from a copy of the tarball, plays; the next
# version, the same tarball with its version bumped, installs over it and
# plays; the uninstaller kept with the install removes it, both tarballs gone,
# leaving the home as it was.
upgrade_and_uninstall() {
    local home=$scratch/upgrade-home next id=io.github.velbora.Velbora this next_package
    use_scratch_home "$home"
    (cd "$home" && find . | sort) >"$scratch/upgrade-before"
    next=$(awk -F. -v OFS=. '{ $NF += 1; print }' <<<"$version")
    this=$scratch/this/$package next_package=velbora-$next-linux-x64
    mkdir -p "$scratch/this" "$scratch/next" "$scratch/next-tarball"
    tar -C "$scratch/this" -xzf "$shipped"
    cp -r "$unpacked" "$scratch/next/$next_package"
    sed -i "0,/<release version=\"$version\"/s//<release version=\"$next\"/" "$scratch/next/$next_package/$id.metainfo.xml"
    sed -i "s/Velbora $version/Velbora $next/" "$scratch/next/$next_package/velbora.6"
    tar -C "$scratch/next" -czf "$scratch/$next_package.tar.gz" "$next_package"
    tar -C "$scratch/next-tarball" -xzf "$scratch/$next_package.tar.gz"
    bash tests/version/check_version.sh "$next" metainfo "$scratch/next-tarball/$next_package/$id.metainfo.xml" \
        manpage "$scratch/next-tarball/$next_package/velbora.6" || fail "the next version is not $next"

    sh "$this/install.sh" || fail "install.sh failed"
    VELBORA_GAME="$home/.local/bin/velbora" bash tests/lib/ctest-case.sh build RealGame.CloseRequestWhilePlayingExitsZero ||
        fail "the installed game did not play"
    sh "$scratch/next-tarball/$next_package/install.sh" || fail "the next version did not install over this one"
    bash tests/version/check_version.sh "$next" metainfo "$XDG_DATA_HOME/metainfo/$id.metainfo.xml" ||
        fail "the installed metainfo is not the next version's"
    [ "$(find "$XDG_DATA_HOME/velbora" -mindepth 1 -maxdepth 1 -type d | wc -l)" -eq 1 ] ||
        fail "the upgrade left a version's folder behind"
    VELBORA_GAME="$home/.local/bin/velbora" bash tests/lib/ctest-case.sh build RealGame.CloseRequestWhilePlayingExitsZero ||
        fail "the upgraded game did not play"
    rm -r "$scratch/this" "$scratch/next" "$scratch/next-tarball" "$scratch/$next_package.tar.gz"
    sh "$XDG_DATA_HOME/velbora/current/install.sh" --uninstall || fail "the installed uninstaller failed"
    (cd "$home" && find . | sort) >"$scratch/upgrade-after"
    diff "$scratch/upgrade-before" "$scratch/upgrade-after" || fail "the uninstall left the above"
}
step --needs e2e_driver "install.sh: the next version over this one" upgrade_and_uninstall || true

# An older release's tarball as players have it: built by its own
# tools/build-portable.sh.
build_old_tarball() {
    env -C "$1" bash tools/build-portable.sh
}

# This release's install.sh over the install of an older release, VERSION
# made from COMMIT, with a file of the player's beside it: this release's
# game alone is left, and plays; its uninstaller leaves only the player's
# file. A release not older than this one skips the step.
upgrade_from() {
    local old_version=$1 commit=$2 home=$scratch/from-$1/home unpacked_old=$scratch/from-$1/unpacked old
    dpkg --compare-versions "$old_version" lt "$version" ||
        skip "$old_version is not older than the version under test, $version"
    old=$(release_old_file "$commit" "build-portable/velbora-$old_version-linux-x64.tar.gz" build_old_tarball) ||
        fail "the $old_version tarball did not build"
    use_scratch_home "$home"
    (cd "$home" && find . | sort) >"$scratch/from-$old_version/before"
    mkdir -p "$unpacked_old"
    tar -C "$unpacked_old" -xzf "$old"
    sh "$unpacked_old/velbora-$old_version-linux-x64/install.sh" || fail "$old_version's install.sh failed"
    echo "a save" >"$XDG_DATA_HOME/save.dat"
    sh "$unpacked/install.sh" || fail "install.sh did not install over $old_version's"
    cmp -s "$home/.local/bin/velbora" "$unpacked/velbora" || fail "the game on the PATH is not this release's"
    [ "$(find "$XDG_DATA_HOME/velbora" -mindepth 1 -maxdepth 1 -type d | wc -l)" -eq 1 ] ||
        fail "the upgrade left another version's folder"
    VELBORA_GAME="$home/.local/bin/velbora" bash tests/lib/ctest-case.sh build RealGame.CloseRequestWhilePlayingExitsZero ||
        fail "the upgraded game did not play"
    sh "$XDG_DATA_HOME/velbora/current/install.sh" --uninstall || fail "the installed uninstaller failed"
    [ "$(cat "$XDG_DATA_HOME/save.dat")" = "a save" ] || fail "the player's file is gone"
    { cat "$scratch/from-$old_version/before"; printf '%s\n' ./.local ./.local/share ./.local/share/save.dat; } |
        sort >"$scratch/from-$old_version/expected"
    (cd "$home" && find . | sort) >"$scratch/from-$old_version/after"
    diff "$scratch/from-$old_version/expected" "$scratch/from-$old_version/after" || fail "the uninstall left the above"
}
history=$(release_history) || fail "RELEASES cannot be read"
mapfile -t releases <<<"$history"
for old in "${releases[@]}"; do
    step --needs e2e_driver "install.sh: this version over ${old% *}'s" upgrade_from "${old% *}" "${old#* }" || true
done

# Debian systems with only the libraries that README.txt asks for, the game
# copied in; the launcher enters the system to start it.
x11=(libx11-6 libxrandr2 libxcursor1 libudev1)
# shellcheck disable=SC2034 # named by the steps below, as in_system's PACKAGES_VARIABLE
runtime=("${x11[@]}" libgl1 libgl1-mesa-dri)
# Runs a test command with the game in a Debian SUITE system of PACKAGES.
# Usage: in_system SUITE PACKAGES_VARIABLE COMMAND...
in_system() {
    local suite=$1 root=$scratch/root-$1 status=0
    local -n packages=$2
    shift 2
    bash tools/lib/debian-system.sh unpack "$root" "$suite" "${packages[@]}"
    if compgen -G "$root/usr/lib/x86_64-linux-gnu/libsfml*" >/dev/null; then
        fail "Debian $suite's system has SFML"
    fi
    cp -r "$unpacked" "$root/opt/"
    VELBORA_LAUNCHER=$(command_words bash "$PWD/tools/lib/debian-system.sh" enter "$root" --x11) \
        VELBORA_GAME=/opt/$package/velbora \
        "$@" || status=$?
    rm -rf "$root"
    return "$status"
}
e2e=(ctest --preset e2e)
step --needs e2e_driver "every e2e test in Debian 11" in_system bullseye runtime "${e2e[@]}" || true
step --needs e2e_driver "every e2e test in Debian testing" in_system testing runtime "${e2e[@]}" || true
short=(bash tests/lib/ctest-case.sh build RealGame.WindowAndFirstFrame RealGame.StandingStillIsCaughtByTheFourthMove)
step --needs e2e_driver "first frame, idle loss in Debian 12" in_system bookworm runtime "${short[@]}" || true
step --needs e2e_driver "first frame, idle loss in Debian 13" in_system trixie runtime "${short[@]}" || true
# Without libGL, which the game opens when it starts, or without Mesa's
# drivers, it says what is missing and ends.
missing=(bash tests/lib/ctest-case.sh build GameCannotStartOnThisSystem.SaysWhatIsMissing)
step --needs e2e_driver "no libGL in Debian 11" in_system bullseye x11 \
    env VELBORA_MISSING="libGL.so.1 cannot be loaded" "${missing[@]}" || true
# Debian's libGL always brings Mesa's drivers: they are taken away by hand.
without_dri_drivers() {
    rm -r "$scratch/root-bullseye/usr/lib/x86_64-linux-gnu/dri"
    VELBORA_MISSING="OpenGL made no context" "${missing[@]}"
}
step --needs e2e_driver "no DRI driver in Debian 11" in_system bullseye runtime without_dri_drivers || true

steps_asked_exist || true
exit "$failed"
