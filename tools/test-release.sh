#!/usr/bin/env bash
# Checks a release folder (tests/release/check_release.sh): by default the
# one that tools/release.sh made of this checkout's version. Its cases judge
# spoilt copies on the rebuild that verify-release.sh --keep kept in
# REBUILT_DIR; without one, that verification runs first, rebuilding every
# file once.
# Usage: sudo bash tools/test-release.sh [RELEASE_DIR [REBUILT_DIR]]
set -euo pipefail
given="" rebuilt=""
[ $# -gt 0 ] && given=$(realpath "$1")
[ $# -gt 1 ] && rebuilt=$(realpath "$2")
cd "$(dirname "$0")/.."
source tools/lib/release.sh
release=${given:-$PWD/dist/velbora-$(release_version .)}
[ -f "$release/SHA256SUMS" ] || { echo "$0: no release in $release: make one with tools/release.sh" >&2; exit 2; }
bash tools/lib/install-packages.sh test
bash tools/lib/install-packages.sh windows
if [ -z "$rebuilt" ]; then
    rebuilt=$(mktemp -d /var/tmp/velbora-rebuilt.XXXXXX)
    trap 'rm -rf "$rebuilt"' EXIT
    bash tools/verify-release.sh --keep "$rebuilt" "$release"
fi
bash tests/release/check_release.sh "$release" "$rebuilt"
