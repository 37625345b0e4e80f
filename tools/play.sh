#!/usr/bin/env bash
# Installs what is missing, builds Velbora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh play
cmake -S . -B build -DBUILD_TESTING=OFF
cmake --build build --target velbora -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display found: running Velbora on a virtual display (Xvfb), where nobody can see it."
    exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" build/velbora
fi
exec build/velbora
