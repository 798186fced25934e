#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  cmake make g++ python3 pkg-config
  nlohmann-json3-dev libicu-dev libgtest-dev googletest libglib2.0-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxtst-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  clang libclang-rt-14-dev
)

bash "$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
