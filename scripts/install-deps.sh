#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine, and the packages named on its
# command line (the tests name xvfb); does nothing when it is all there. Needs root or sudo
# to install; without either it names what is missing and how to get it.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libsdl2-dev libasound2-dev libpng-dev zlib1g-dev
  libbenchmark-dev libwayland-dev "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive "${install[@]}"
elif command -v sudo >/dev/null; then
  # sudo starts the command with a clean environment: the setting goes on its command line.
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive ${install[*]}" >&2
  exit 1
fi
