#!/usr/bin/env bash
# Installs those of the Debian packages named as arguments that are not installed,
# from Debian's archive (with sudo when not run as root); does nothing, quickly, when
# every one is there. What it does goes to standard error, so that a caller's
# standard output stays its own. The one place where the project's scripts install.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >&2
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
