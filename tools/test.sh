#!/usr/bin/env bash
# Installs what is missing, builds Velbora with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh test
cmake -S . -B build -DBUILD_TESTING=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure
