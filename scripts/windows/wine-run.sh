#!/usr/bin/env bash
# Runs a Windows program under Wine's 64-bit loader in a Wine prefix of its own:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The build uses it as the cross-compiling emulator (tests, make_demo). The prefix is
# made on first use: a plain 64-bit prefix without the .NET and HTML add-ons, with
# Debian's WenQuanYi Micro Hei linked behind Wine's interface fonts so that Chinese
# labels show (a real Windows has CJK fonts of its own). A wine server kept alive
# between programs makes each start take a fraction of a second.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PREFIX PROGRAM [ARGUMENTS...]" >&2; exit 2; }
export WINEPREFIX=$1
shift
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine=$(command -v wine64)
[ -x "$server" ] || server=$(command -v wineserver)

if [ ! -f "$WINEPREFIX/.vren-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 8>"$WINEPREFIX.lock"
  flock 8
  if [ ! -f "$WINEPREFIX/.vren-ready" ]; then
    rm -rf "$WINEPREFIX"
    # No display while the prefix is made: wineboot then shows no window.
    env -u DISPLAY -u WAYLAND_DISPLAY "$wine" wineboot --init >/dev/null 2>&1 8>&- || true
    reg=$(mktemp --suffix=.reg)
    fonts=""
    for f in "Tahoma" "Tahoma Bold" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" \
             "Segoe UI" "Arial" "Liberation Sans"; do
      fonts+="\"$f\"=hex(7):$(printf 'wqy-microhei.ttc,WenQuanYi Micro Hei' | iconv -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//'),00,00,00,00"$'\n'
    done
    cat >"$reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]
$fonts
[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Microsoft YaHei"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"SimHei"="WenQuanYi Micro Hei"
EOF
    "$wine" regedit /S "Z:$(printf '%s' "$reg" | tr / '\\')" >/dev/null 2>&1 8>&-
    "$server" -w 8>&-
    rm -f "$reg"
    touch "$WINEPREFIX/.vren-ready"
  fi
  exec 8>&-
fi

# No Wine process may inherit the lock's descriptor (8>&-): the server and its
# services would hold the lock for as long as they run, and every later caller wait.
# Keep the server for this prefix running for a while after the last program. The
# first program of a new server starts Wine's services, which keep its standard
# output and error open for as long as the server runs: a caller that reads them
# to their end (ctest, cmake) would wait for minutes. So a server started here
# first runs a program whose output goes nowhere. The same holds for the desktop
# process (explorer /desktop) that the first program with a window starts when a
# display is there: asking for the desktop window starts it here, output nowhere.
exec 8>"$WINEPREFIX.lock"
flock 8
if "$server" -p 120 </dev/null >/dev/null 2>&1 8>&-; then
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 8>&- || true
  if [ -n "${DISPLAY:-}" ]; then
    "$wine" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 8>&- || true
  fi
fi
exec 8>&-

# The program writes into files that are passed on as they grow, never straight into
# the caller's pipes: a Wine process that the program starts and that outlives it
# inherits its standard output and error. The desktop process (explorer /desktop),
# which Wine ends a few seconds after the last window of the display is gone and
# starts again with the next program that opens one, is such a process: holding a
# test's output pipe open, it would keep ctest waiting for the test long after the
# test has ended.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
: >"$out/1"
: >"$out/2"
"$wine" "$@" <&0 >"$out/1" 2>"$out/2" &
pid=$!
tail -q -s 0.2 --pid=$pid -f -n +1 "$out/1" &
copy_out=$!
tail -q -s 0.2 --pid=$pid -f -n +1 "$out/2" >&2 &
copy_err=$!
rc=0
wait $pid || rc=$?
wait $copy_out $copy_err || true
exit $rc
