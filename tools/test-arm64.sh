#!/usr/bin/env bash
# Builds Velbora for arm64 (tools/build-arm64.sh) and tests it on this amd64
# machine under qemu-user: the unit tests, the install and package test, and
# the end-to-end tests, each game in an Xvfb of its own, played by the driver
# of a native build. Runs every step, then prints each one's verdict and time.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tests/lib/harness.sh
trap 'summary arm64' EXIT

step "arm64 build and package" bash tools/build-arm64.sh || exit 1
sysroot=$(cached_value build-arm64 CMAKE_SYSROOT)
step "unit tests under qemu" ctest --preset arm64-unit || true
step "install and package test" ctest --preset arm64-install || true
if step "native end-to-end driver" build_e2e_driver; then
    step "end-to-end under qemu" env VELBORA_LAUNCHER="$(command_words qemu-aarch64-static -L "$sysroot")" \
        VELBORA_GAME="$PWD/build-arm64/velbora" ctest --preset e2e-qemu || true
fi
exit "$failed"
