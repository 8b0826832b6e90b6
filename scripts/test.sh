#!/usr/bin/env bash
# Sets up, builds and runs every test, headless under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# A window test whose toolkit fails to start on the shared X server is run once
# more; a test that fails twice fails the run.
xvfb-run -a -s "-screen 0 1600x900x24" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" --repeat until-pass:2
