#include "signature_check.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

namespace qovin::setup {
namespace {

std::string ascii(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

std::string hex(long code) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::wstring nameOf(PCCERT_CONTEXT certificate, DWORD type, const char* attribute) {
  wchar_t name[512] = {};
  CertGetNameStringW(certificate, type, 0, const_cast<char*>(attribute), name, 512);
  return name;
}

std::string refusal(long status) {
  switch (status) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN: return "it carries no Authenticode signature";
    case TRUST_E_BAD_DIGEST: return "its contents do not match its signature";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING: return "its signature does not chain to a trusted root";
    case CERT_E_EXPIRED: return "its signing certificate has expired";
    case CERT_E_WRONG_USAGE: return "its certificate is not for code signing";
    default: return "its signature is not valid (" + hex(status) + ")";
  }
}

// Closes WinVerifyTrust's state data however the check ends.
class TrustCheck {
 public:
  explicit TrustCheck(const std::wstring& file) {
    fileInfo_.cbStruct = sizeof(fileInfo_);
    fileInfo_.pcwszFilePath = file.c_str();
    data_.cbStruct = sizeof(data_);
    data_.dwUIChoice = WTD_UI_NONE;
    // Revocation is not asked: it would fetch lists over the network again,
    // where a failure would refuse Microsoft's own file.
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &fileInfo_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    status_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  ~TrustCheck() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  TrustCheck(const TrustCheck&) = delete;
  TrustCheck& operator=(const TrustCheck&) = delete;

  [[nodiscard]] long status() const { return status_; }
  // The first signer's certificate chain, leaf first, or null.
  [[nodiscard]] CRYPT_PROVIDER_SGNR* signer() const {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
    return provider == nullptr ? nullptr : WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  }

 private:
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO fileInfo_{};
  WINTRUST_DATA data_{};
  long status_ = TRUST_E_FAIL;
};

}  // namespace

ExpectedSigner expectedSigner() {
#ifdef QOVIN_SETUP_TEST_SIGNER
  return {L"QOVIN Test Signing", L"QOVIN Test Root"};
#else
  return {L"Microsoft Corporation", L"Microsoft Root Certificate Authority"};
#endif
}

std::optional<std::string> signatureProblem(const std::wstring& file, const ExpectedSigner& expected) {
  const TrustCheck check(file);
  if (check.status() != ERROR_SUCCESS) return refusal(check.status());
  CRYPT_PROVIDER_SGNR* signer = check.signer();
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) {
    return std::string("its signer cannot be read");
  }
  PCCERT_CONTEXT leaf = signer->pasCertChain[0].pCert;
  PCCERT_CONTEXT root = signer->pasCertChain[signer->csCertChain - 1].pCert;
  const std::wstring organization = nameOf(leaf, CERT_NAME_ATTR_TYPE, szOID_ORGANIZATION_NAME);
  const std::wstring commonName = nameOf(leaf, CERT_NAME_ATTR_TYPE, szOID_COMMON_NAME);
  const std::wstring rootName = nameOf(root, CERT_NAME_ATTR_TYPE, szOID_COMMON_NAME);
  if (organization != expected.organization || commonName != expected.organization) {
    return "it is signed by \"" + ascii(commonName) + "\" (" + ascii(organization) + "), not by " +
           ascii(expected.organization);
  }
  if (rootName.rfind(expected.rootNamePrefix, 0) != 0) {
    return "its signature chains to \"" + ascii(rootName) + "\", not to " + ascii(expected.rootNamePrefix);
  }
  return std::nullopt;
}

}  // namespace qovin::setup
