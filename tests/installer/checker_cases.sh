# qovin-setup-check.exe's own answers, case by case: sourced by
# setup_under_wine.sh (in a fresh prefix) and by run_checker_cases.sh (alone),
# with check, $WINEPREFIX holding C:\qovin-test\ (both checkers, the signed
# downloads, root.der), the prefix trusting the test root and the look-alike
# root, the user's proxy set to the tests' server, $signing and $proxy_port.
#
# Run in a prefix of its own: Wine's revocation provider remembers a
# certificate's status in the prefix and, once it has found one revoked,
# answers "good" for it afterwards, so each revoked certificate is asked
# about once per prefix.

# check_signature CHECKER FILE EXPECTED-STATUS EXPECTED-LINE
check_signature() {
  local output status_
  set +e
  output=$(wine "C:\\qovin-test\\$1.exe" signature "C:\\qovin-test\\$2.exe" 2>/dev/null | tr -d '\r')
  status_=$?
  set -e
  check "$1 on $2: exit $3 (got $status_), \"$4\" (got \"$output\")" \
    $([ "$status_" -eq "$3" ] && [ "$output" = "$4" ]; echo $?)
}
# Its revocation list's server cannot be reached: not a refusal.
check_signature qovin_setup_check_test download-offline 0 ""
check_signature qovin_setup_check_test download-revoked 1 \
  'the certificate "QOVIN Test Signing" of its signature has been revoked by its issuer'
# The product's checker expects Microsoft's signature: the test signer's is
# refused, and so is a "Microsoft Corporation" signature under a trusted root
# that is named as Microsoft's but is not theirs.
check_signature qovin_setup_check download-signed 1 \
  'it is signed by "QOVIN Test Signing" (QOVIN Test Signing), not by Microsoft Corporation'
check_signature qovin_setup_check download-lookalike 1 \
  'its signature chains to "Microsoft Root Certificate Authority 2011", which is not Microsoft'"'"'s root (0x800B0109)'

# check_download URL EXPECTED-STATUS EXPECTED-REQUESTS: the checker's download
# alone (2 s and 4 s limits, as the test build's), into a fresh folder.
check_download() {
  local output status_ requests
  rm -rf "$WINEPREFIX/drive_c/qovin-test/fetched"
  mkdir -p "$WINEPREFIX/drive_c/qovin-test/fetched"
  : >"$signing/requests.log"
  set +e
  output=$(wine 'C:\qovin-test\qovin_setup_check.exe' download "$1" 'C:\qovin-test\fetched\file.exe' 2 4 2>/dev/null |
    tr -d '\r')
  status_=$?
  set -e
  requests=$(grep -v '^crl ' "$signing/requests.log" || true)
  check "download of $1: exit $2 (got $status_: ${output:-no reason}), the server asked as expected" \
    $([ "$status_" -eq "$2" ] && [ "$requests" = "$3" ] ||
      { echo "  requests:"; sed 's/^/    /' <<<"$requests"; false; } >&2; echo $?)
}
check_download https://runtime.qovin.test/fwlink 0 "proxy CONNECT runtime.qovin.test:443
fetch GET /fwlink (runtime.qovin.test)
proxy CONNECT download.qovin.test:443
fetch GET /MicrosoftEdgeWebview2Setup.exe (download.qovin.test)"
check "... the file is the one served" \
  $(cmp -s "$WINEPREFIX/drive_c/qovin-test/fetched/file.exe" "$signing/download-signed.exe"; echo $?)
echo http-redirect >"$signing/mode"
check_download https://runtime.qovin.test/fwlink 4 "proxy CONNECT runtime.qovin.test:443
fetch GET /fwlink (runtime.qovin.test)"
echo signed >"$signing/mode"
check_download http://runtime.qovin.test/fwlink 4 ""
