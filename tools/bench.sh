#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs them on a
# virtual display, then times the game's start-up against a bare SFML
# program's on an X server of its own. Extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/lib/install-packages.sh bench
cmake --preset bench
cmake --build --preset bench -j"$(nproc)"

xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-bench/bench/velbora_bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true "$@"
build-bench/bench/velbora_startup_bench
