#!/usr/bin/env bash
# Sets up, builds and runs every test, headless under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
xvfb-run -a -s "-screen 0 1600x900x24" \
  ctest --test-dir build --output-on-failure -j"$(nproc)"
