#!/usr/bin/env bash
# Tests the Debian packages of a release where players install them
# (tests/packages/suite.sh): those of RELEASE_DIR, by default the release that
# tools/release.sh made of this checkout's version. STEPs name the suite's
# steps to run alone. Needs root.
# Usage: sudo bash tools/test-packages.sh [RELEASE_DIR [STEP...]]
set -euo pipefail
given=""
[ -z "${1:-}" ] || given=$(realpath "$1")
shift || true
cd "$(dirname "$0")/.."
source tools/lib/release.sh
release=${given:-$PWD/dist/velbora-$(release_version .)}
[ -f "$release/SHA256SUMS" ] || { echo "$0: no release in $release: make one with tools/release.sh" >&2; exit 2; }
bash tests/packages/suite.sh "$release" "$@"
