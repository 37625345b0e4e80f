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
source tools/lib/release.sh

if [ -z "$release" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    bash tools/build-windows.sh
    name=velbora-$(release_version .)-windows-x64
    release=$(release_lay_out "$scratch" windows build-windows/"$name".{zip,exe} -- build-windows/velbora.{exe,map})
fi
bash tests/windows/suite.sh "$release" "$@"
