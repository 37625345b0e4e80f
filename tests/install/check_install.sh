#!/usr/bin/env bash
# Installs into a scratch prefix and builds the Debian package, then checks
# both, and that each says it is VERSION, project(VERSION); builds the package
# again in a fresh tree and compares the two.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR VERSION CXX_COMPILER BUILD_TYPE [TOOLCHAIN_FILE SYSROOT]
# A cross build gives its toolchain file and sysroot, and is rebuilt with them.
set -euo pipefail
source_dir=$1
build_dir=$2
version=$3
compiler=$4
build_type=$5
toolchain=${6:-}
sysroot=${7:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Debian's default: cpack writes the package's own archive headers with it.
umask 022

id=io.github.velbora.Velbora
# shellcheck source=tests/lib/harness.sh
source "$source_dir/tests/lib/harness.sh"
# Each tool checks something that nothing else does: without one, the test fails.
# tools/lib/install-packages.sh test (or arm64) installs them all.
missing_tools=()
for tool in desktop-file-validate appstreamcli mandoc lintian hardening-check; do
    command -v "$tool" >/dev/null || missing_tools+=("$tool")
done
[ ${#missing_tools[@]} -eq 0 ] ||
    fail "missing ${missing_tools[*]}, which this test checks with: bash tools/lib/install-packages.sh test installs them"
check_version() { bash "$source_dir/tests/version/check_version.sh" "$version" "$@"; }

# Checks an installed tree: ROOT is the prefix, BIN where the executable lies,
# EXEC what its desktop entry starts, CHANGELOG the changelog's name.
check_tree() {
    local root=$1 bin=$2 exec=$3 changelog=$4
    [ -x "$root/$bin/velbora" ] || fail "no executable $bin/velbora in $root"

    local entry="$root/share/applications/$id.desktop"
    [ -f "$entry" ] || fail "no desktop entry $entry"
    desktop-file-validate "$entry" || fail "desktop entry rejected"
    for line in Name=Velbora "Exec=$exec" "Icon=$id" Terminal=false 'Categories=Game;ArcadeGame;'; do
        grep -qxF "$line" "$entry" || fail "desktop entry lacks $line"
    done

    grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"

    local metainfo="$root/share/metainfo/$id.metainfo.xml"
    grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch the desktop entry"
    appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" ||
        fail "metainfo rejected: $(cat "$scratch/appstream.log")"

    local page="$root/share/man/man6/velbora.6.gz"
    [ -f "$page" ] || fail "no manual page"
    mandoc -T lint -W warning "$page" || fail "manual page has lint findings"
    grep -q 'velbora - steer a tile' <<<"$(mandoc -T ascii "$page")" || fail "manual page does not render"

    grep -qx 'License: Expat' "$root/share/doc/velbora/copyright" || fail "no copyright file"
    [ -f "$root/share/doc/velbora/$changelog" ] || fail "no $changelog"

    check_version metainfo "$metainfo" manpage "$page" debian-changelog "$root/share/doc/velbora/$changelog"
}

# The one hand-written changelog, of which the installed files are made.
check_version changelog "$source_dir/CHANGELOG.md"

# cmake --install: the executable in bin/, on a user's PATH.
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" bin velbora changelog.gz

# The installed game's window belongs to the installed desktop entry, as a
# desktop matches them. A cross build has no driver to play its game with: its
# window class is checked by the end-to-end tests under an emulator.
driver=$build_dir/tests/velbora_e2e_tests
if [ -n "$toolchain" ]; then
    echo "a cross build: window class not checked against the entry here"
else
    [ -x "$driver" ] || fail "no end-to-end driver $driver to check the window class with"
    VELBORA_GAME="$scratch/prefix/bin/velbora" VELBORA_DESKTOP_ENTRY="$scratch/prefix/share/applications/$id.desktop" \
        bash "$source_dir/tests/lib/gtest-case.sh" "$driver" RealGame.WindowClassIsTheDesktopEntrys ||
        fail "the installed game's window class is not the desktop entry's StartupWMClass"
fi

# The package: the same files, the executable where Debian puts games.
(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/velbora_*.deb)
check_version deb "$deb"
dpkg-deb --extract "$deb" "$scratch/unpacked"
# A session's PATH may lack /usr/games: the package's entry names the game by its path.
check_tree "$scratch/unpacked/usr" games /usr/games/velbora changelog.Debian.gz
# Built by hand, it says so, and every release of its version is newer: 1.1.0-1~deb12 upgrades 1.1.0-0~local.
field=$(dpkg-deb --field "$deb" Version)
[ "$field" = "$version-0~local" ] || fail "the package built by hand is version $field, not $version-0~local"
dpkg --compare-versions "$field" lt "$version-1~" || fail "$field is not below every release of $version"
[ ! -e "$scratch/unpacked/usr/bin" ] || fail "package has a usr/bin: $(ls "$scratch/unpacked/usr/bin")"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libsfml-graphics' <<<"$depends" || fail "no SFML dependency in: $depends"
echo "installed tree and package checked; Depends: $depends"

# The package's architecture is that of the executable in it: cpack takes this
# machine's unless told otherwise, which would be wrong for a cross build.
arch=$(dpkg-deb --field "$deb" Architecture)
machine=$(LC_ALL=C readelf --file-header "$scratch/unpacked/usr/games/velbora" | sed -n 's/^ *Machine: *//p')
case "$arch" in
    amd64) machine_of_arch='Advanced Micro Devices X86-64' ;;
    arm64) machine_of_arch=AArch64 ;;
    *) machine_of_arch=$machine ;; # none known to compare with
esac
[ "$machine" = "$machine_of_arch" ] || fail "package for $arch holds an executable for $machine"
echo "architecture: $arch, executable for $machine"

lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian findings above"
echo "lintian: no error or warning"

# Two findings are not the game's: control flow integrity (amd64's) and
# branch protection (arm64's). Debian's C start files lack their markers,
# so the linker drops them from every executable; the game's own code must
# have the one of its architecture, checked below.
report=$(hardening-check "$scratch/unpacked/usr/games/velbora" || true)
echo "$report"
missing=$(grep ': no' <<<"$report" | grep -v -e 'Control flow integrity:' -e 'Branch Protection:' || true)
[ -z "$missing" ] || fail "hardening missing: $missing"
case "$arch" in
    amd64)
        grep -q endbr64 <<<"$(objdump -d --disassemble=main "$build_dir/velbora")" ||
            fail "main lacks the control-flow marker of -fcf-protection"
        ;;
    arm64)
        # -mbranch-protection=standard: return addresses signed, and the
        # targets of indirect branches marked.
        grep -q paciasp <<<"$(aarch64-linux-gnu-objdump -d --disassemble=main "$build_dir/velbora")" ||
            fail "main does not sign its return address, as -mbranch-protection makes it"
        grep -qw bti <<<"$(aarch64-linux-gnu-objdump -d "$build_dir/velbora")" ||
            fail "no branch target marker of -mbranch-protection in the executable"
        ;;
esac

# Reproducible: a fresh tree at another path, built later, with the tests
# left out and no compiler cache (every file compiled anew), gives the same
# package byte for byte as the one above.
if [ -n "$toolchain" ]; then
    compiler_options=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_SYSROOT="$sysroot")
else
    compiler_options=(-DCMAKE_CXX_COMPILER="$compiler")
fi
fresh=$scratch/fresh/tree/build
CCACHE_DISABLE=1 cmake -S "$source_dir" -B "$fresh" -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER_LAUNCHER= \
    "${compiler_options[@]}" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
CCACHE_DISABLE=1 cmake --build "$fresh" -j2 >/dev/null
(cd "$fresh" && cpack -G DEB -B "$fresh/package" >/dev/null)
again=$(ls "$fresh"/package/velbora_*.deb)
if ! cmp "$deb" "$again"; then
    diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$again") >&2 || true
    fail "two builds of one source gave different packages"
fi
echo "reproducible: a fresh build gave the same $(basename "$deb"), $(stat -c %s "$deb") bytes"
