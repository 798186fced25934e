#!/usr/bin/env bash
# Runs a command that trusts one more certificate authority, without touching
# the machine's trust store and without any switch in the program itself.
#
#   scripts/with-trusted-ca.sh CA.pem COMMAND [ARGS...]
#
# WebKitGTK checks certificates through GnuTLS, which on Debian reads only
# /etc/ssl/certs/ca-certificates.crt (no environment variable). So the
# command runs in a private mount namespace where that file is replaced by a
# copy with CA.pem appended. The engine's own processes start from the
# command and see the same file; nothing outside the namespace does.
# Needs root, or unprivileged user namespaces (then the command runs as the
# namespace's root user, mapped to the caller).
set -euo pipefail

bundle=/etc/ssl/certs/ca-certificates.crt

if [ "${QOVIN_TRUST_NAMESPACE:-}" != "inside" ]; then
  ca=${1:?usage: with-trusted-ca.sh CA.pem COMMAND [ARGS...]}
  [ -r "$ca" ] || { echo "with-trusted-ca.sh: cannot read $ca" >&2; exit 2; }
  [ -r "$bundle" ] || { echo "with-trusted-ca.sh: $bundle is missing (install ca-certificates)" >&2; exit 2; }
  unshare_args=(--mount --propagation private)
  [ "$(id -u)" -eq 0 ] || unshare_args+=(--map-root-user)
  QOVIN_TRUST_NAMESPACE=inside exec unshare "${unshare_args[@]}" "$0" "$@"
fi

unset QOVIN_TRUST_NAMESPACE
ca=$1
shift
copy=$(mktemp)
{ cat "$bundle"; echo; cat "$ca"; } > "$copy"
mount --bind "$copy" "$bundle"
# The mount keeps the file alive; its name is not needed any more.
rm -f "$copy"
exec "$@"
