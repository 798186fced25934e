#!/usr/bin/env bash
# Makes a throw-away certificate authority and a certificate for localhost
# signed by it, for local HTTPS test and demo sites. Nothing here is secret:
# the keys are generated on this machine, for this run, and never committed.
#
#   scripts/make-test-ca.sh DIR
#
# Writes DIR/ca.pem (the authority to trust), DIR/server.pem and
# DIR/server.key (for the site). Valid for localhost, 127.0.0.1 and ::1.
set -euo pipefail

dir=${1:?usage: make-test-ca.sh DIR}
mkdir -p "$dir"
cd "$dir"

openssl req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
  -keyout ca.key -out ca.pem -days 7 -subj "/CN=QOVIN local test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
  -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null

cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
  -out server.pem -days 7 -extfile server.ext 2>/dev/null
rm -f server.csr server.ext ca.srl
