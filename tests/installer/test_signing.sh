# The setup tests' certificates and signed downloads: sourced by
# setup_under_wine.sh with $work and $build set. openssl makes them,
# osslsigncode signs copies of the bootstrapper stand-in. Two steps, as the
# revocation lists' address names the tests' server's port:
#
# make_test_roots: in $signing,
#   root.pem/.key/.der   "QOVIN Test Root", the root the test build of the setup expects
#   lookalike.der        a root named as Microsoft's ("Microsoft Root Certificate
#                        Authority 2011", O=Microsoft Corporation), with a key of its own
#   tls.pem/.key         the tests' server, runtime.qovin.test and download.qovin.test,
#                        under the test root
# make_test_downloads CRL_URL: in $signing,
#   download-signed.exe     by "QOVIN Test Signing", its revocation list at CRL_URL
#   download-other.exe      by "Other Publisher", under the same trusted root
#   download-unsigned.exe   not at all
#   download-tampered.exe   the signed copy with one byte changed after signing
#   download-revoked.exe    by "QOVIN Test Signing", a certificate the root's list revokes
#   download-offline.exe    by "QOVIN Test Signing", its list at an address nothing answers
#   download-lookalike.exe  by "Microsoft Corporation" under the look-alike root
#   test.crl                the test root's revocation list (DER)
signing="$work/signing"
mkdir -p "$signing"

make_test_roots() (
  cd "$signing"
  cat >ext.cnf <<'CNF'
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[tls]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:runtime.qovin.test, DNS:download.qovin.test
authorityKeyIdentifier = keyid
CNF
  for who in "root:QOVIN Test Root:QOVIN Test" "lookalike:Microsoft Root Certificate Authority 2011:Microsoft Corporation"; do
    IFS=: read -r name cn o <<<"$who"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.pem" -days 30 \
      -subj "/CN=$cn/O=$o" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) 2>/dev/null
    openssl x509 -in "$name.pem" -outform DER -out "$name.der"
  done
  openssl req -newkey rsa:2048 -nodes -keyout tls.key -out tls.csr -subj "/CN=runtime.qovin.test" 2>/dev/null
  openssl x509 -req -in tls.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
    -extfile ext.cnf -extensions tls -out tls.pem 2>/dev/null
)

make_test_downloads() (  # CRL_URL
  cd "$signing"
  cat >signer.cnf <<CNF
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
authorityKeyIdentifier = keyid
[signer_crl]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:$1
[signer_offline]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:http://127.0.0.1:1/unreachable.crl
CNF
  # name:subject:issuer:extensions
  for who in "signed:QOVIN Test Signing:root:signer_crl" "other:Other Publisher:root:signer" \
    "revoked:QOVIN Test Signing:root:signer_crl" "offline:QOVIN Test Signing:root:signer_offline" \
    "lookalike-leaf:Microsoft Corporation:lookalike:signer"; do
    IFS=: read -r name subject issuer extensions <<<"$who"
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$subject/O=$subject" 2>/dev/null
    openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" -CAcreateserial -days 30 \
      -extfile signer.cnf -extensions "$extensions" -out "$name.pem" 2>/dev/null
  done
  stand_in="$build/packaging/windows/bootstrapper_stand_in.exe"
  rm -f download-*.exe
  cp "$stand_in" download-unsigned.exe
  for pair in signed:signed other:other revoked:revoked offline:offline lookalike-leaf:lookalike; do
    osslsigncode sign -certs "${pair%%:*}.pem" -key "${pair%%:*}.key" -h sha256 -in "$stand_in" \
      -out "download-${pair#*:}.exe" >/dev/null
  done
  cp download-signed.exe download-tampered.exe
  # One byte of the code, far from the headers and the signature.
  printf '\xcc' | dd of=download-tampered.exe bs=1 seek=4096 conv=notrunc 2>/dev/null
  # The root's revocation list: the revoked signer's certificate on it.
  rm -rf ca && mkdir ca && touch ca/index.txt && echo 01 >ca/crlnumber
  cat >ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = ca/index.txt
crlnumber = ca/crlnumber
default_md = sha256
default_crl_days = 30
CNF
  openssl ca -config ca.cnf -keyfile root.key -cert root.pem -revoke revoked.pem >/dev/null 2>&1
  openssl ca -config ca.cnf -keyfile root.key -cert root.pem -gencrl -out test.crl.pem >/dev/null 2>&1
  openssl crl -in test.crl.pem -outform DER -out test.crl
)

# start_signing_stand_ins: the test roots, the tests' download server (it is
# also the proxy; its pid in $download_server_pid, its proxy port in
# $proxy_port), the signed downloads whose revocation lists it serves, and the
# two roots trusted in the current $WINEPREFIX, as the setup tests need them.
start_signing_stand_ins() {
  make_test_roots
  python3 -B tests/installer/download_server.py --state "$signing" >"$work/download-server.log" 2>&1 &
  download_server_pid=$!
  for _ in $(seq 100); do [ -s "$signing/ports" ] && break; sleep 0.1; done
  read -r proxy_port _ <"$signing/ports"
  make_test_downloads "http://127.0.0.1:$proxy_port/test.crl"
  for root_file in root.der lookalike.der; do
    wine "$build/packaging/windows/trust_test_root.exe" "$(winepath -w "$signing/$root_file")"
  done
}
