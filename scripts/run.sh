#!/usr/bin/env bash
# Sets up, builds what running needs and starts the program in its working folder
# ./run.
# The launcher copies the demo data (built into build/demo) to ./run/demo, copies
# the demo's settings file (built into build/packaging, its folders demo/painting
# and the like) to ./run/VRENConfigs.yml when that file does not exist yet, puts
# build/bin first on PATH (our WebExtract and binary2text) and starts
# build/bin/vren in ./run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh
# Only what running needs (the target vren_run: the program, the command line, the
# two tools, the demo data and its settings). Tests and benchmarks are built by
# scripts/test.sh.
cmake --preset linux >/dev/null
cmake --build build -j"$(nproc)" --target vren_run

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run the window on a virtual screen:" >&2
  echo "  xvfb-run -a -s \"-screen 0 1600x900x24 -noreset\" scripts/run.sh" >&2
  exit 1
fi
VREN_BIN="$top/build/bin" VREN_DEMO="$top/build/demo" \
  VREN_SETTINGS="$top/build/packaging/VRENConfigs.yml" \
  exec packaging/vren-launch "$top/run"
