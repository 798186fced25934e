#pragma once

#include <optional>
#include <string>

namespace qovin::setup {

// How the root a signature chains to is judged.
enum class RootRule {
  // CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_MICROSOFT_ROOT) with
  // the application-root flag: the root's public key is one of Microsoft's
  // own (the product roots, and "Microsoft Root Certificate Authority 2011",
  // which signs Microsoft's applications), whatever its name says and
  // whichever store trusts it.
  MicrosoftRoot,
  // Test builds only: the root's public key equals that of the certificate
  // in `testRootFile` (the root the tests make).
  TestRootFile,
};

// Who must have signed a file for the setup program to run it.
struct ExpectedSigner {
  // The signing certificate's organization (O=) and common name (CN=).
  const wchar_t* organization;
  RootRule rootRule;
  const wchar_t* testRootFile = nullptr;
};

// Microsoft's signature, as the WebView2 Runtime's bootstrapper carries it.
// A build for the setup program's tests expects its own test signer and
// root instead (QOVIN_SETUP_TEST_SIGNER); the product's never does.
ExpectedSigner expectedSigner();

// Nothing when `file` carries a valid Authenticode signature (WinVerifyTrust:
// the file's hash, a chain to a trusted root, a code-signing certificate,
// none of the chain's certificates revoked) of `signer`, chaining to the
// root its rule asks for; otherwise why not, in plain ASCII for the setup's
// log. Revocation that cannot be checked (no list reachable, offline) is no
// refusal; a certificate its issuer revoked is.
std::optional<std::string> signatureProblem(const std::wstring& file, const ExpectedSigner& signer);

}  // namespace qovin::setup
