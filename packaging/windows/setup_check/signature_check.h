#pragma once

#include <optional>
#include <string>

namespace qovin::setup {

// Who must have signed a file for the setup program to run it.
struct ExpectedSigner {
  // The signing certificate's organization (O=) and common name (CN=).
  const wchar_t* organization;
  // The start of the common name of the trusted root the signature chains
  // to, so a publisher that merely calls itself so is not enough.
  const wchar_t* rootNamePrefix;
};

// Microsoft's signature, as the WebView2 Runtime's bootstrapper carries it.
// A build for the setup program's tests expects its own test signer instead
// (QOVIN_SETUP_TEST_SIGNER); the product's never does.
ExpectedSigner expectedSigner();

// Nothing when `file` carries a valid Authenticode signature (WinVerifyTrust:
// the file's hash, a chain to a trusted root, a code-signing certificate) of
// `signer`; otherwise why not, in plain ASCII for the setup's log.
std::optional<std::string> signatureProblem(const std::wstring& file, const ExpectedSigner& signer);

}  // namespace qovin::setup
