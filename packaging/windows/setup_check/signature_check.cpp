#include "signature_check.h"

#include "ascii_text.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace qovin::setup {
namespace {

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
    case CERT_E_REVOKED:
    case CRYPT_E_REVOKED: return "a certificate of its signature has been revoked by its issuer";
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
    // Every certificate of the chain is checked against its issuer's
    // revocation list or responder; when none can be reached the result is
    // "unknown", which signatureProblem lets pass (revocationOnlyUnknown).
    data_.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data_.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;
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

// The chain's errors that only say revocation could not be checked.
constexpr DWORD kRevocationUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

bool chainRevoked(PCCERT_CHAIN_CONTEXT chain) {
  for (DWORD i = 0; i < chain->cChain; ++i) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[i];
    for (DWORD j = 0; j < simple->cElement; ++j) {
      if ((simple->rgpElement[j]->TrustStatus.dwErrorStatus & CERT_TRUST_IS_REVOKED) != 0) return true;
    }
  }
  return false;
}

// Whether the chain's only errors are revocation that could not be checked.
bool revocationOnlyUnknown(PCCERT_CHAIN_CONTEXT chain) {
  const DWORD errors = chain->TrustStatus.dwErrorStatus;
  return (errors & kRevocationUnknown) != 0 && (errors & ~kRevocationUnknown) == 0;
}

// The chain's certificates checked once more through the system's
// revocation providers (CertVerifyRevocation, one at a time with its issuer
// named), as not every WinVerifyTrust does it itself. Nothing when none is
// revoked; a certificate whose status cannot be learnt (no list, the list's
// server offline) is passed over.
std::optional<std::string> revocationProblem(PCCERT_CHAIN_CONTEXT chain) {
  const CERT_SIMPLE_CHAIN* first = chain->rgpChain[0];
  for (DWORD i = 0; i < first->cElement; ++i) {
    PCCERT_CONTEXT certificate = first->rgpElement[i]->pCertContext;
    CERT_REVOCATION_PARA para{};
    para.cbSize = sizeof(para);
    // The root is its own issuer.
    para.pIssuerCert = first->rgpElement[i + 1 < first->cElement ? i + 1 : i]->pCertContext;
    CERT_REVOCATION_STATUS status{};
    status.cbSize = sizeof(status);
    void* context = const_cast<CERT_CONTEXT*>(certificate);
    if (!CertVerifyRevocation(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, CERT_CONTEXT_REVOCATION_TYPE, 1, &context, 0,
                              &para, &status) &&
        status.dwError == static_cast<DWORD>(CRYPT_E_REVOKED)) {
      return "the certificate \"" + ascii(nameOf(certificate, CERT_NAME_ATTR_TYPE, szOID_COMMON_NAME)) +
             "\" of its signature has been revoked by its issuer";
    }
  }
  return std::nullopt;
}

std::vector<BYTE> fileBytes(const wchar_t* path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Nothing when the chain's root is the one `expected` asks for.
std::optional<std::string> rootProblem(PCCERT_CHAIN_CONTEXT chain, const ExpectedSigner& expected) {
  const CERT_SIMPLE_CHAIN* first = chain->rgpChain[0];
  PCCERT_CONTEXT root = first->rgpElement[first->cElement - 1]->pCertContext;
  const std::string rootName = ascii(nameOf(root, CERT_NAME_ATTR_TYPE, szOID_COMMON_NAME));
  if (expected.rootRule == RootRule::MicrosoftRoot) {
    // A root of Microsoft's by its key, not by a name anyone can give a
    // certificate (and a user can trust in their own Root store).
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    policy.dwFlags = MICROSOFT_ROOT_CERT_CHAIN_POLICY_CHECK_APPLICATION_ROOT_FLAG;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_MICROSOFT_ROOT, chain, &policy, &status)) {
      return "its root \"" + rootName + "\" cannot be checked against Microsoft's (" +
             hex(static_cast<long>(GetLastError())) + ")";
    }
    if (status.dwError != ERROR_SUCCESS) {
      return "its signature chains to \"" + rootName + "\", which is not Microsoft's root (" +
             hex(static_cast<long>(status.dwError)) + ")";
    }
    return std::nullopt;
  }
  const std::vector<BYTE> der = fileBytes(expected.testRootFile);
  PCCERT_CONTEXT testRoot =
      der.empty() ? nullptr
                  : CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  const bool same = testRoot != nullptr &&
                    CertComparePublicKeyInfo(X509_ASN_ENCODING, &root->pCertInfo->SubjectPublicKeyInfo,
                                             &testRoot->pCertInfo->SubjectPublicKeyInfo);
  if (testRoot != nullptr) CertFreeCertificateContext(testRoot);
  if (!same) return "its signature chains to \"" + rootName + "\", which is not the test root";
  return std::nullopt;
}

}  // namespace

ExpectedSigner expectedSigner() {
#ifdef QOVIN_SETUP_TEST_SIGNER
  return {L"QOVIN Test Signing", RootRule::TestRootFile, L"C:\\qovin-test\\root.der"};
#else
  return {L"Microsoft Corporation", RootRule::MicrosoftRoot};
#endif
}

std::optional<std::string> signatureProblem(const std::wstring& file, const ExpectedSigner& expected) {
  const TrustCheck check(file);
  CRYPT_PROVIDER_SGNR* signer = check.signer();
  PCCERT_CHAIN_CONTEXT chain = signer != nullptr ? signer->pChainContext : nullptr;
  if (check.status() != ERROR_SUCCESS) {
    if (check.status() == CERT_E_REVOKED || (chain != nullptr && chainRevoked(chain))) return refusal(CERT_E_REVOKED);
    // Offline or no revocation information: the rest of the chain must be
    // sound, as WinVerifyTrust reports one error only.
    const bool revocationStatus = check.status() == CERT_E_REVOCATION_FAILURE ||
                                  check.status() == CRYPT_E_REVOCATION_OFFLINE ||
                                  check.status() == CRYPT_E_NO_REVOCATION_CHECK;
    if (!revocationStatus || chain == nullptr || !revocationOnlyUnknown(chain)) return refusal(check.status());
  }
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr || chain == nullptr ||
      chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) {
    return std::string("its signer cannot be read");
  }
  if (auto revoked = revocationProblem(chain)) return revoked;
  PCCERT_CONTEXT leaf = signer->pasCertChain[0].pCert;
  const std::wstring organization = nameOf(leaf, CERT_NAME_ATTR_TYPE, szOID_ORGANIZATION_NAME);
  const std::wstring commonName = nameOf(leaf, CERT_NAME_ATTR_TYPE, szOID_COMMON_NAME);
  if (organization != expected.organization || commonName != expected.organization) {
    return "it is signed by \"" + ascii(commonName) + "\" (" + ascii(organization) + "), not by " +
           ascii(expected.organization);
  }
  return rootProblem(chain, expected);
}

}  // namespace qovin::setup
