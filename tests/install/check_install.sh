#!/usr/bin/env bash
# Installs into a scratch prefix and builds the Debian package, then checks both.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# cmake --install puts the game and its desktop entry under the prefix.
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/velbora" ] || fail "no executable bin/velbora"
entry="$scratch/prefix/share/applications/velbora.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry rejected"
for line in Name=Velbora Exec=velbora Terminal=false 'Categories=Game;ArcadeGame;'; do
    grep -qxF "$line" "$entry" || fail "desktop entry lacks $line"
done

# The package holds both files and depends on SFML's runtime libraries.
(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/velbora_*.deb)
contents=$(dpkg-deb --contents "$deb")
grep -q ' \./usr/bin/velbora$' <<<"$contents" || fail "package lacks /usr/bin/velbora"
grep -q ' \./usr/share/applications/velbora.desktop$' <<<"$contents" || fail "package lacks the desktop entry"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libsfml-graphics' <<<"$depends" || fail "no SFML dependency in: $depends"
echo "installed files and package checked; Depends: $depends"
