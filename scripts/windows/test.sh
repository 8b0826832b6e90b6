#!/usr/bin/env bash
# The Windows half of the test command: builds the static Windows libraries once
# (scripts/windows/deps.sh, cached outside the clone), cross-compiles the programs
# and the tests into build-windows/, runs the tests under Wine on Xvfb, and packs
# build-windows/vren-<version>-windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/../.."
prefix=$(scripts/windows/deps.sh | tail -n1)
# A build folder configured against another library folder is configured afresh
# (found libraries, wx-config and pkg-config results are cached with their paths).
if [ -f build-windows/CMakeCache.txt ] &&
   ! grep -qxF "VREN_MINGW_PREFIX:PATH=$prefix" build-windows/CMakeCache.txt; then
  rm -f build-windows/CMakeCache.txt
fi
# Optimised as the Linux build (-O2), without debug information: with it the objects
# are about sixteen times larger, each compiles about a quarter slower and linking
# the statically linked programs takes twice as long; the zip strips it anyway.
cmake --preset windows -DVREN_MINGW_PREFIX="$prefix" >/dev/null
cmake --build build-windows -j"$(nproc)"
# Wine's server and services for the build's prefix outlive the programs: end them
# when the tests end, however they end, and before: the build ran programs without
# a display, and the tests' first server must start its desktop on Xvfb's.
endwine() { WINEPREFIX=$PWD/build-windows/wineprefix /usr/lib/wine/wineserver -k 2>/dev/null || true; }
endwine
trap endwine EXIT
# Now and then, at full load, Wine fails to start a program: a test program that
# prints nothing, or a tool a test starts that leaves nothing (seen about once in
# three runs of the whole suite, never when the test is run again). A failed test
# therefore runs a second time; it fails the suite only when it fails again, and
# every test that needed the second run is named at the end, with the output of its
# first run above.
log=build-windows/wine-tests.log
xvfb-run -a -s "-screen 0 1600x900x24 -noreset" \
  ctest --test-dir build-windows --output-on-failure -j"$(nproc)" --repeat until-pass:2 |
  tee "$log"
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Exception|Timeout)' "$log" |
  sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .*$/passed only on its second run under Wine: \1/' || true
cmake --build build-windows --target windows_zip
