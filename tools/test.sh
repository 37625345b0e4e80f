#!/usr/bin/env bash
# Installs what is missing, builds Velbora with its tests and runs them all:
# formatting and static analysis, the unit tests under the sanitizers, then
# every test (unit, end-to-end, install, memcheck) on the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh

bash tools/lib/install-packages.sh test
use_compiler_cache

# 1. Build everything, tests and benchmarks included
cmake --preset default
cmake --build --preset default -j"$(nproc)"

# 2. Formatting and clang-tidy
bash tools/lint.sh build

# 3. Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
cmake --preset sanitize
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize

# 4. Every test on the normal build
ctest --preset default
