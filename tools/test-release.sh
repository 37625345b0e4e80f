#!/usr/bin/env bash
# Checks a release folder (tests/release/check_release.sh): by default the
# one that tools/release.sh made of this checkout's version.
# Usage: sudo bash tools/test-release.sh [RELEASE_DIR]
set -euo pipefail
given=""
[ $# -gt 0 ] && given=$(realpath "$1")
cd "$(dirname "$0")/.."
source tools/lib/release.sh
release=${given:-$PWD/dist/velbora-$(release_version .)}
[ -f "$release/SHA256SUMS" ] || { echo "$0: no release in $release: make one with tools/release.sh" >&2; exit 2; }
bash tools/lib/install-packages.sh test
bash tools/lib/install-packages.sh windows
exec bash tests/release/check_release.sh "$release"
