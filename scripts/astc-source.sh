#!/usr/bin/env bash
# Fetches the sources of the ASTC library from Debian's archive (source package
# astc-encoder, the version Debian 12's libastcenc-dev is built from), once, into a
# cache folder outside the clone, and prints the folder of its library sources
# (.../Source). The build compiles them again for the faster instruction sets it
# chooses among at run time (cmake/astcenc.cmake); it runs this at configure time.
#
# Cache root: $VREN_SOURCE_CACHE, else /var/cache/vren-src when writable, else
# ${XDG_CACHE_HOME:-~/.cache}/vren-src. apt gets a private deb-src list and index
# inside it; nothing outside it changes. Exits non-zero, printing nothing on
# standard output, when the sources cannot be had (no network, no deb-src mirror):
# the build then keeps the library's baseline code path alone.
set -euo pipefail
. "$(dirname "$0")/debian-sources.sh"
package=astc-encoder
version=4.2.0+ds-2
folder=$package-${version%-*}

root=$(cache_root vren-src "${VREN_SOURCE_CACHE:-}")
exec 9>"$root/.lock"
flock 9

done_mark=$root/.fetched-$package-$version
if [ ! -f "$done_mark" ] || [ ! -f "$root/$folder/Source/astcenc_entry.cpp" ]; then
  work=$root/work-$package
  rm -rf "$work" "$root/$folder"
  mkdir -p "$work/src"
  private_apt "$work"
  apt-get "${APT[@]}" update >&2
  (cd "$work/src" && apt-get "${APT[@]}" source "$package=$version" >&2)
  [ -f "$work/src/$folder/Source/astcenc_entry.cpp" ] || {
    echo "no library sources in the source package $package=$version" >&2
    exit 1
  }
  mv "$work/src/$folder" "$root/$folder"
  rm -rf "$work"
  touch "$done_mark"
fi
echo "$root/$folder/Source"
