# Sourced by scripts/windows/deps.sh and scripts/astc-source.sh: the cache folder of
# a kind of build input, and apt set up to fetch Debian's source packages through a
# private deb-src list, so that nothing outside that folder changes.

# cache_root NAME OVERRIDE: prints $OVERRIDE when set, else /var/cache/NAME when
# writable, else ${XDG_CACHE_HOME:-~/.cache}/NAME; the folder is made.
cache_root() {
  local root
  if [ -n "$2" ]; then
    root=$2
  elif mkdir -p "/var/cache/$1" 2>/dev/null && [ -w "/var/cache/$1" ]; then
    root=/var/cache/$1
  else
    root=${XDG_CACHE_HOME:-$HOME/.cache}/$1
  fi
  mkdir -p "$root"
  echo "$root"
}

# private_apt WORK: writes deb-src entries mirroring the archive's own deb entries
# into WORK/apt and sets APT to the apt-get options that use them (and an index
# of their own in WORK/apt).
private_apt() {
  local work=$1 f
  mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
  local srclist=$work/apt/parts/vren-src.sources
  : >"$srclist"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q 'deb.debian.org\|debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$srclist"
    echo >>"$srclist"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$work/apt/parts/vren-src.list" || true
  fi
  APT=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/parts"
       -o "Dir::State::Lists=$work/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
       -o APT::Sandbox::User=root -qq)
}
