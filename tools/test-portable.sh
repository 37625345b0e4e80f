#!/usr/bin/env bash
# Tests the portable Linux tarball (tests/portable/suite.sh): the one of
# RELEASE_DIR, or, with none given, this checkout's, built here first
# (tools/build-portable.sh) and laid out as a release lays it out. STEPs name
# the suite's steps to run alone; an empty RELEASE_DIR ('') builds. Needs root.
# Usage: sudo bash tools/test-portable.sh [RELEASE_DIR [STEP...]]
set -euo pipefail
release=""
[ -z "${1:-}" ] || release=$(realpath "$1")
shift || true
cd "$(dirname "$0")/.."
source tools/lib/release.sh

if [ -z "$release" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    bash tools/build-portable.sh
    release=$(release_lay_out "$scratch" portable "build-portable/velbora-$(release_version .)-linux-x64.tar.gz" \
        -- build-portable/velbora.map)
fi
bash tests/portable/suite.sh "$release" "$@"
