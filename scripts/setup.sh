#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrel needs, only those that are missing.
# Usage: scripts/setup.sh [--viewer]   (--viewer adds what running the viewer on a desktop needs)
set -euo pipefail

packages=(
  cmake ninja-build g++ lld python3 ccache clang-format-14 flake8
  libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libxcb1-dev
  poppler-utils xvfb
  libsqlite3-dev nettle-dev git
)
if [[ "${1:-}" == "--viewer" ]]; then
  packages+=(libqt5svg5 qt5-gtk-platformtheme)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
