#!/usr/bin/env bash
# Builds the libraries of the Windows build (x86_64, static) from Debian's own
# source packages with Debian's MinGW-w64 compilers, into a cache folder outside
# the clone, and installs the Debian packages the Windows build and its tests need
# (compilers, Wine, zip).
#
# The folder is keyed by the compiler and the folder's make-up (LAYOUT); inside it
# each library carries its own mark, .built-<package>, holding the source version
# and the recipe number it was built with. A library whose version or recipe
# changes is built again alone; the others (wxWidgets above all) stay.
#
# Idempotent: when every library's mark is current it only checks the packages and
# prints the folder. The last line on standard output is always the prefix to hand
# to cmake/mingw-w64.cmake as VREN_MINGW_PREFIX.
#
# Cache root: $VREN_MINGW_CACHE, else /var/cache/vren-mingw when writable, else
# ${XDG_CACHE_HOME:-~/.cache}/vren-mingw. Nothing outside it changes apart from the
# installed packages: apt gets a private deb-src list and index inside the cache.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/debian-sources.sh"

# ---- Debian packages --------------------------------------------------------
PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine64 xvfb xauth fonts-wqy-microhei fonts-liberation
  cmake ninja-build pkg-config make dpkg-dev xz-utils bzip2 zip util-linux
  libboost-dev
)
"$top/scripts/apt-missing.sh" "${PACKAGES[@]}"

# ---- What is built ----------------------------------------------------------
# Source package = version, as Debian 12 ships them (the host's -dev packages are
# built from the same versions, so both builds run the same library code).
SOURCES=(
  zlib=1:1.2.13.dfsg-1
  libdeflate=1.14-1
  libspng=0.7.3-3
  lz4=1.9.4-1
  xz-utils=5.4.1-1+deb12u2
  freetype=2.12.1+dfsg-5+deb12u4
  yaml-cpp=0.7.0+dfsg-8
  googletest=1.12.1-0.2
  astc-encoder=4.2.0+ds-2
  wxwidgets3.2=3.2.2+dfsg-2
)
# A library's recipe number: raise it when the way that library is built changes,
# so that it alone is built again. Unlisted libraries are at 1.
declare -A RECIPE=(
  [freetype]=2   # against our zlib, not FreeType's own copy of it (clashing symbols)
)
# Raise when the folder's whole make-up changes: everything is built again.
LAYOUT=2

HOST=x86_64-w64-mingw32
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib
compiler=$($CXX -dumpversion)-$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
key=$(printf '%s\n' "layout=$LAYOUT" "compiler=$compiler" | sha256sum | cut -c1-16)

root=$(cache_root vren-mingw "${VREN_MINGW_CACHE:-}")
prefix=$root/$key

# One builder at a time; a second caller waits and then finds the cache complete.
exec 9>"$root/.lock"
flock 9

version() { local e; for e in "${SOURCES[@]}"; do [ "${e%%=*}" = "$1" ] && echo "${e#*=}"; done; }
want() { echo "$(version "$1") recipe=${RECIPE[$1]:-1}"; }
built() { [ "$(cat "$prefix/.built-$1" 2>/dev/null)" = "$(want "$1")" ]; }
mark() { want "$1" >"$prefix/.built-$1"; }

todo=()
for e in "${SOURCES[@]}"; do built "${e%%=*}" || todo+=("$e"); done
if [ ${#todo[@]} -eq 0 ] && [ -f "$prefix/VERSIONS" ]; then
  echo "$prefix"
  exit 0
fi

echo "Building the Windows libraries into $prefix: ${todo[*]:-(extras)} (takes a while once)" >&2
started=$(date +%s)
# An interrupted build resumes: each library that finished has its mark in the
# prefix, and the downloaded sources are kept until everything is built.
work=$root/work-$key
mkdir -p "$prefix"/{include,lib/pkgconfig,share/licenses} "$work/src"

# ---- Sources, through a private deb-src list ---------------------------------
private_apt "$work"
srcdir() { # the unpacked source folder of a source package: <package>-<upstream version>
  local v
  v=$(version "$1"); v=${v#*:}; v=${v%-*}
  echo "$work/src/$1-$v"
}
fetch=()
for e in "${todo[@]}"; do [ -d "$(srcdir "${e%%=*}")" ] || fetch+=("$e"); done
if [ ${#fetch[@]} -gt 0 ]; then
  apt-get "${APT[@]}" update >&2
  (cd "$work/src" && apt-get "${APT[@]}" source "${fetch[@]}" >&2)
fi
for e in "${todo[@]}"; do
  [ -d "$(srcdir "${e%%=*}")" ] || { echo "no source folder for ${e%%=*}" >&2; exit 1; }
done

licence() { # keep the package's copyright file for the zip
  mkdir -p "$prefix/share/licenses/$1"
  cp "$(srcdir "$1")/debian/copyright" "$prefix/share/licenses/$1/copyright"
}
pc() { # name, version, libs, cflags
  cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1 (static, $HOST)
Version: $2
Libs: -L\${libdir} $3
Cflags: -I\${includedir} $4
EOF
}
NICE=(nice -n 10)
JOBS=${VREN_MINGW_JOBS:-2}
configure() { # source folder, configure arguments...: run in <source>/_build, once per key
  local s=$1; shift
  mkdir -p "$s/_build"
  # A build folder that an interrupted run already configured (the work folder is
  # this key's) keeps its configuration, so that make resumes where it stopped.
  [ -f "$s/_build/config.status" ] && return 0
  (cd "$s/_build" && "${NICE[@]}" ../configure "$@" >&2)
}
cmake_lib() { # source folder, extra cmake arguments...
  local s=$1; shift
  "${NICE[@]}" cmake -S "$s" -B "$s/_build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DVREN_MINGW_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >&2
  "${NICE[@]}" cmake --build "$s/_build" -j"$JOBS" >&2
  cmake --install "$s/_build" >&2
}

# zlib
if ! built zlib; then
  s=$(srcdir zlib)
  (cd "$s" && CHOST=$HOST ./configure --static --prefix="$prefix" >&2 &&
    "${NICE[@]}" make -j"$JOBS" libz.a >&2)
  cp "$s/libz.a" "$prefix/lib/"
  cp "$s/zlib.h" "$s/zconf.h" "$prefix/include/"
  pc zlib 1.2.13 "-lz" ""
  licence zlib
  mark zlib
fi

# libdeflate
if ! built libdeflate; then
  s=$(srcdir libdeflate)
  "${NICE[@]}" make -C "$s" CC="$CC" AR="$AR" libdeflatestatic.lib >&2
  cp "$s/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  cp "$s/libdeflate.h" "$prefix/include/"
  pc libdeflate 1.14 "-ldeflate" ""
  licence libdeflate
  mark libdeflate
fi

# lz4
if ! built lz4; then
  s=$(srcdir lz4)
  "${NICE[@]}" make -C "$s/lib" CC="$CC" AR="$AR" liblz4.a >&2
  cp "$s/lib/liblz4.a" "$prefix/lib/"
  cp "$s"/lib/{lz4.h,lz4hc.h,lz4frame.h,lz4frame_static.h} "$prefix/include/"
  pc liblz4 1.9.4 "-llz4" ""
  licence lz4
  mark lz4
fi

# liblzma
if ! built xz-utils; then
  s=$(srcdir xz-utils)
  configure "$s" --host=$HOST --prefix="$prefix" \
    --disable-shared --enable-static --enable-threads=vista \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
    --disable-scripts --disable-doc --disable-nls
  (cd "$s/_build" && "${NICE[@]}" make -j"$JOBS" -C src/liblzma >&2 && make -C src/liblzma install >&2)
  pc liblzma 5.4.1 "-llzma" "-DLZMA_API_STATIC"
  licence xz-utils
  mark xz-utils
fi

# libspng: one C file; with zlib and without the SIMD filters, as Debian builds it
if ! built libspng; then
  s=$(srcdir libspng)
  "${NICE[@]}" $CC -O2 -DSPNG_STATIC -DSPNG_DISABLE_OPT=1 -I"$prefix/include" \
    -c "$s/spng/spng.c" -o "$s/spng.o" >&2
  rm -f "$prefix/lib/libspng_static.a"
  $AR rcs "$prefix/lib/libspng_static.a" "$s/spng.o"
  cp "$s/spng/spng.h" "$prefix/include/"
  pc spng 0.7.3 "-lspng_static -lz" "-DSPNG_STATIC"
  licence libspng
  mark libspng
fi

# FreeType with our zlib (its own copy would clash with it at link time), without the
# other optional libraries (the program renders plain outlines)
if ! built freetype; then
  s=$(srcdir freetype)
  cmake_lib "$s" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  licence freetype
  mark freetype
fi

# yaml-cpp
if ! built yaml-cpp; then
  s=$(srcdir yaml-cpp)
  cmake_lib "$s" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
    -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
  licence yaml-cpp
  mark yaml-cpp
fi

# The ASTC library, its encoder too (make_demo compresses the demo's ASTC face with
# it): the library's sources compiled as Debian compiles them for x86-64, -O2 with
# the compiler's baseline instruction set (SSE2) and floating point left invariant,
# so that both builds decode and encode every block to the same bytes. No CMake
# package file: cmake/astcenc.cmake finds the library and its header.
if ! built astc-encoder; then
  s=$(srcdir astc-encoder)
  mkdir -p "$s/_build"
  (cd "$s/Source" && ls astcenc_*.cpp | "${NICE[@]}" xargs -P "$JOBS" -I{} \
    $CXX -std=c++14 -O2 -DNDEBUG -fno-strict-aliasing -DASTCENC_NEON=0 -c {} -o ../_build/{}.o >&2)
  rm -f "$prefix/lib/libastcenc.a"
  $AR rcs "$prefix/lib/libastcenc.a" "$s"/_build/astcenc_*.cpp.o
  cp "$s/Source/astcenc.h" "$prefix/include/"
  licence astc-encoder
  # Its copyright file points to Debian's copy of the Apache licence: the text itself.
  cp "$s/LICENSE.txt" "$prefix/share/licenses/astc-encoder/LICENSE.txt"
  mark astc-encoder
fi

# GoogleTest and GoogleMock
if ! built googletest; then
  s=$(srcdir googletest)
  cmake_lib "$s" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  licence googletest
  mark googletest
fi

# Boost is header-only: the host's headers serve the Windows build as well.
ln -sfn /usr/include/boost "$prefix/include/boost"
mkdir -p "$prefix/share/licenses/boost"
cp /usr/share/doc/libboost1.74-dev/copyright "$prefix/share/licenses/boost/copyright"

# wxWidgets 3.2, MSW port, only the core and base libraries the program uses
if ! built wxwidgets3.2; then
  s=$(srcdir wxwidgets3.2)
  configure "$s" --host=$HOST --prefix="$prefix" \
    --with-msw --disable-shared \
    --without-libpng --without-libjpeg --without-libtiff --without-expat --without-zlib \
    --without-liblzma --without-opengl --disable-svg --disable-webview --disable-mediactrl \
    --disable-html --disable-xrc --disable-richtext --disable-stc --disable-aui \
    --disable-propgrid --disable-ribbon
  (cd "$s/_build" && "${NICE[@]}" make -j"$JOBS" >&2 && make install >&2)
  licence wxwidgets3.2
  mark wxwidgets3.2
fi

# The MinGW-w64 runtime, libstdc++ and libgcc are linked into every program too.
for d in mingw-w64-common gcc-mingw-w64-base; do
  if [ -f "/usr/share/doc/$d/copyright" ]; then
    mkdir -p "$prefix/share/licenses/$d"
    cp "/usr/share/doc/$d/copyright" "$prefix/share/licenses/$d/copyright"
  fi
done

for e in "${SOURCES[@]}"; do echo "${e%%=*}=$(want "${e%%=*}")"; done >"$prefix/VERSIONS"
echo "compiler=$compiler" >>"$prefix/VERSIONS"
rm -rf "$work"
echo "Windows libraries built in $(( $(date +%s) - started )) s" >&2
echo "$prefix"
