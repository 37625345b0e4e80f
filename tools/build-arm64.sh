#!/usr/bin/env bash
# Cross-builds Velbora for 64-bit ARM Debian (arm64) on an amd64 Debian: the
# game, its unit tests and its Debian package in build-arm64/, built against
# an arm64 Debian 12 sysroot kept in the cache (tools/lib/arm64-sysroot.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh

bash tools/lib/install-packages.sh arm64
VELBORA_SYSROOT=$(bash tools/lib/arm64-sysroot.sh)
export VELBORA_SYSROOT
echo "arm64 Debian to build against: $VELBORA_SYSROOT"

use_compiler_cache
# Configured anew each time: the tree may have been built against an older sysroot.
cmake --fresh --preset arm64
cmake --build --preset arm64 -j"$(nproc)"
# Debian's default umask, which sets the modes that cpack writes into the package.
(umask 022 && cd build-arm64 && cpack -G DEB)
ls -l "build-arm64/velbora_$(cached_value build-arm64 CMAKE_PROJECT_VERSION)-0~local_arm64.deb"
