#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs them on a
# virtual display. Extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVELBORA_BENCHMARKS=ON
cmake --build build-bench --target velbora_bench -j"$(nproc)"

xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-bench/bench/velbora_bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true "$@"
