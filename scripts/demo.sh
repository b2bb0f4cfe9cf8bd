#!/usr/bin/env bash
# Builds the library and runs the demo runner (the project's main job).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDORF2_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target brindorf2_demo brindorf2
./build/brindorf2_demo "$@"
