#!/usr/bin/env bash
# Signs FILE in place with Authenticode: SHA-256, the publisher's certificate
# and key, the product's name, and an RFC 3161 time stamp when a time-stamp
# address is set (so the signature stays valid after the certificate
# expires). Used by `make installer` for qovin.exe, the setup's checker, the
# uninstaller (NSIS !uninstfinalize) and the setup program (!finalize).
#
#   sign.sh SETTINGS FILE
# SETTINGS is the file CMake writes (build/windows/packaging/windows/signing.sh):
# sign_cert (PEM: the certificate, then any intermediates), sign_key (PEM,
# unencrypted), sign_timestamp_url (empty: no time stamp), sign_name.
set -euo pipefail
source "$1"
file=$2
arguments=(sign -certs "$sign_cert" -key "$sign_key" -h sha256 -n "$sign_name" -in "$file" -out "$file.signing")
[ -n "$sign_timestamp_url" ] && arguments+=(-ts "$sign_timestamp_url")
rm -f "$file.signing"
if ! osslsigncode "${arguments[@]}" >"$file.signing.log" 2>&1; then
  cat "$file.signing.log" >&2
  rm -f "$file.signing" "$file.signing.log"
  echo "sign.sh: $file could not be signed" >&2
  exit 1
fi
rm -f "$file.signing.log"
mv -f "$file.signing" "$file"
