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

bash "$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
