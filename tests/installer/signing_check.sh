# make installer's signing: sourced by setup_under_wine.sh (check, run_setup,
# fresh_prefix, $signing with the test root, $build, $version, $exe).
#
# With a publisher certificate under the test root, `make installer` signs
# the setup program, and the qovin.exe, uninstall.exe and checker it holds;
# each verifies (osslsigncode verify against the test root), and the setup's
# and qovin.exe's headers and version records stay as they were. Without
# one, it builds unsigned and says so in one line. The build is then left
# configured for the tests again.
(
  cd "$signing"
  openssl req -newkey rsa:2048 -nodes -keyout publisher.key -out publisher.csr \
    -subj "/CN=QOVIN Test Publisher/O=QOVIN Test Publisher" 2>/dev/null
  openssl x509 -req -in publisher.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
    -extfile signer.cnf -extensions signer -out publisher.pem 2>/dev/null
)
verifies() {  # verifies FILE: a valid SHA-256 Authenticode signature under the test root
  osslsigncode verify -CAfile "$signing/root.pem" -in "$1" >"$work/verify.log" 2>&1 &&
    grep -q "Message digest algorithm *: SHA256" "$work/verify.log" ||
    { echo "  $1:"; sed 's/^/    /' "$work/verify.log" | tail -8; return 1; } >&2
}
set +e
make -s installer SIGN_CERT="$signing/publisher.pem" SIGN_KEY="$signing/publisher.key" >"$work/make-signed.log" 2>&1
make_status=$?
set -e
check "make installer with a certificate (exit $make_status)" "$make_status"
check "... the setup program's signature verifies" $(verifies "$setup"; echo $?)
check "... so do qovin.exe's and the checker's, as packed" \
  $(verifies "$build/packaging/windows/signed/qovin.exe" && verifies "$build/packaging/windows/signed/qovin_setup_check.exe"; echo $?)
set +e
python3 -B tests/windows/setup_check.py "$setup" >"$work/setup-check-signed.log"
signed_setup_pe=$?
python3 -B tests/windows/pe_check.py --signed "$build/packaging/windows/signed/qovin.exe" >"$work/pe-check-signed.log"
signed_exe_pe=$?
set -e
grep "^FAIL" "$work/setup-check-signed.log" "$work/pe-check-signed.log" || true
check "... their headers, resources and version records as unsigned (setup_check.py, pe_check.py --signed)" \
  $([ "$signed_setup_pe" -eq 0 ] && [ "$signed_exe_pe" -eq 0 ]; echo $?)
fresh_prefix setup-signed
wine reg add "HKLM\\$runtime_key" /v pv /t REG_SZ /d 131.0.2903.70 /f >/dev/null 2>&1
run_setup "$setup" /S
check "... the signed setup installs (exit $status); the installed qovin.exe and uninstall.exe verify" \
  $([ "$status" -eq 0 ] && verifies "$program_folder/qovin.exe" && verifies "$program_folder/uninstall.exe"; echo $?)
set +e
make -s installer >"$work/make-unsigned.log" 2>&1
make_status=$?
osslsigncode verify -CAfile "$signing/root.pem" -in "$setup" >/dev/null 2>&1
unsigned_verify=$?
set -e
notice=$(grep -c "is not signed: no certificate given" "$work/make-unsigned.log" || true)
check "make installer without one: built (exit $make_status), unsigned, and one line says so ($notice)" \
  $([ "$make_status" -eq 0 ] && [ "$unsigned_verify" -ne 0 ] && [ "$notice" -eq 1 ]; echo $?)
cmake --preset windows-tests -DQOVIN_SIGN_CERT= -DQOVIN_SIGN_KEY= >/dev/null
