#!/usr/bin/env bash
# Sets up, builds and starts the program in its working folder ./run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

mkdir -p run
if [ ! -e run/VRENConfigs.yml ]; then
  cp app/VRENConfigs.yml run/VRENConfigs.yml
fi
# Our WebExtract and binary2text are found on the search path.
export PATH="$top/build/bin:$PATH"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run the window on a virtual screen:" >&2
  echo "  xvfb-run -a -s \"-screen 0 1600x900x24\" scripts/run.sh" >&2
  exit 1
fi
cd run
exec "$top/build/bin/vren"
