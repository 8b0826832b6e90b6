#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian's archive.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config ccache
  libwxgtk3.2-dev libfreetype-dev libyaml-cpp-dev libspng-dev zlib1g-dev
  liblz4-dev liblzma-dev libdeflate-dev libboost-dev libastcenc-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libexpected-dev
  libosmesa6-dev libglib2.0-dev
  xvfb xauth x11-apps fonts-wqy-microhei fonts-liberation xdg-utils
  python3 python3-pil python3-numpy lz4
  dpkg-dev xz-utils
)

exec "$(dirname "$0")/apt-missing.sh" "${PACKAGES[@]}"
