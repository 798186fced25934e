#!/usr/bin/env bash
# Installs the Debian packages given as arguments that are not installed yet.
# Every install script of the project goes through here, so a fresh machine
# refreshes the package lists once per boot, not once per script.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
stamp=/tmp/qovin-apt-lists-updated
if [ ! -e "$stamp" ]; then
  "${sudo_cmd[@]}" apt-get update -q
  touch "$stamp"
fi
# Another apt run may hold the lock for a while (an unattended upgrade, a
# parallel build); wait for it rather than fail.
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
