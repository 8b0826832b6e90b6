#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian's archive.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config ccache
  libwxgtk3.2-dev libfreetype-dev libyaml-cpp-dev libspng-dev zlib1g-dev
  liblz4-dev liblzma-dev libdeflate-dev libboost-dev libastcenc-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  libosmesa6-dev libglib2.0-dev
  xvfb xauth x11-apps fonts-wqy-microhei fonts-liberation xdg-utils
  python3 python3-pil python3-numpy lz4
  dpkg-dev xz-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
