#!/usr/bin/env bash
# Installs what the client needs to build, run and test (Debian packages). Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-private-dev qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  libsodium-dev libqrencode-dev zlib1g-dev libcurl4-openssl-dev libsecret-1-0 libglib2.0-bin
  fonts-noto-cjk
  dbus gnome-keyring xdg-utils xvfb imagemagick curl iproute2
  g++-mingw-w64-x86-64-posix wine64
)

# npm installs the pinned icon fonts at configure time; Debian's own, unless node is there already.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
  sudo=sudo
fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
