#!/usr/bin/env bash
# Tests the Windows game under Wine (tests/windows/suite.sh): the files of
# RELEASE_DIR, or, with none given, this checkout's, built here first and
# laid out as a release lays them out. STEPs name the suite's steps to run
# alone; an empty RELEASE_DIR ('') builds. Needs root.
# Usage: sudo bash tools/test-windows.sh [RELEASE_DIR [STEP...]]
set -euo pipefail
release=""
[ -z "${1:-}" ] || release=$(realpath "$1")
shift || true
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh

if [ -z "$release" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    bash tools/build-windows.sh
    release=$scratch/velbora-$(release_version .)
    records=$(release_build_records "$release")/windows
    mkdir -p "$release" "$records"
    cp build-windows/"$(basename "$release")"-windows-x64.{zip,exe} "$release/"
    cp build-windows/velbora.{exe,map} "$records/"
fi
bash tests/windows/suite.sh "$release" "$@"
