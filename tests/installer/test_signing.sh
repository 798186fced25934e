# The setup tests' signed downloads: sourced by setup_under_wine.sh with
# $work and $build set. Makes a test root and two code-signing certificates
# under it with openssl (the test signer the test build of the setup expects,
# and another publisher), and signs copies of the network stand-in with
# osslsigncode:
#   $signing/download-signed.exe       by the test signer
#   $signing/download-other.exe        by "Other Publisher", under the same trusted root
#   $signing/download-unsigned.exe     not at all
#   $signing/download-tampered.exe     the signed copy with one byte changed after signing
# $signing/root.der is the root, for trust_test_root.exe.
signing="$work/signing"
mkdir -p "$signing"
(
  cd "$signing"
  cat >ext.cnf <<'CNF'
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
authorityKeyIdentifier = keyid
CNF
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=QOVIN Test Root/O=QOVIN Test" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) 2>/dev/null
  openssl x509 -in root.pem -outform DER -out root.der
  for who in "signer:QOVIN Test Signing" "other:Other Publisher"; do
    name=${who%%:*}
    subject=${who#*:}
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$subject/O=$subject" 2>/dev/null
    openssl x509 -req -in "$name.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
      -extfile ext.cnf -extensions signer -out "$name.pem" 2>/dev/null
  done
  stand_in="$build/packaging/windows/curl.exe"
  cp "$stand_in" download-unsigned.exe
  for name in signer other; do
    target=download-signed.exe
    [ "$name" = other ] && target=download-other.exe
    osslsigncode sign -certs "$name.pem" -key "$name.key" -h sha256 -in "$stand_in" -out "$target" >/dev/null
  done
  cp download-signed.exe download-tampered.exe
  # One byte of the code, far from the headers and the signature.
  printf '\xcc' | dd of=download-tampered.exe bs=1 seek=4096 conv=notrunc 2>/dev/null
)
