#!/usr/bin/env bash
# Installs what is missing, builds Velbora and its tests with clang++ in a tree
# of its own (build-clang), where any warning is an error, and runs the unit,
# end-to-end and memcheck tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh

bash tools/lib/install-packages.sh clang
use_compiler_cache
cmake --preset clang
cmake --build --preset clang -j"$(nproc)"
ctest --preset clang
