#!/usr/bin/env bash
# Sets up, builds and runs every test, headless under Xvfb: the Linux build, then
# the Windows build (cross-compiled, its tests under Wine; scripts/windows/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The Windows libraries (built once per machine from Debian's sources, then cached)
# build in the background, at low priority, while the Linux half builds and runs:
# on a fresh machine that fills the cores the Linux half leaves idle. When it is
# already built this takes a second.
mkdir -p build
scripts/windows/deps.sh >build/windows-deps.log 2>&1 &
deps=$!
cmake --preset linux >/dev/null
cmake --build build -j"$(nproc)"
xvfb-run -a -s "-screen 0 1600x900x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$(nproc)"
if ! wait "$deps"; then
  echo "Building the Windows libraries failed:" >&2
  cat build/windows-deps.log >&2
  exit 1
fi
scripts/windows/test.sh
