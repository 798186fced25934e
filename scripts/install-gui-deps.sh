#!/usr/bin/env bash
# Installs what running the Linux program without a desktop needs: a virtual
# display, a light window manager (so a close request arrives as a user's
# would), window and screenshot tools, a font with CJK glyphs for the product
# name, and openssl for the local test certificates. Safe to run again.
set -euo pipefail

packages=(
  xvfb xauth openbox wmctrl x11-utils imagemagick
  fonts-dejavu-core fonts-wqy-microhei
  openssl ca-certificates util-linux
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
