#!/usr/bin/env bash
# The quick loop after a change: rebuilds the developer build (build/, through
# the compiler cache), runs the unit tests, and lints what changed since the
# last commit: formatting and ShellCheck of the changed files, clang-tidy of
# every file whose input changed. tools/test.sh runs everything.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh

bash tools/lib/install-packages.sh test
use_compiler_cache
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
ctest --preset unit
bash tools/lint.sh --changed build
