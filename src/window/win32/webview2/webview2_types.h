#pragma once

// Shared pieces of our own WebView2 declarations. mingw-w64 ships no WebView2
// header, so the interfaces the host calls or implements are declared here
// from the published facts: IIDs, base interfaces, slot order and parameters.
// Every method is __stdcall (STDMETHODCALLTYPE): on x64 that changes nothing,
// but an x86 build would pass `this` in a register without it.

#include <windows.h>
#include <unknwn.h>
#include <eventtoken.h>

namespace qovin::webview2 {

// An interface identifier written out field by field, usable in constexpr.
#define QOVIN_IID(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  static constexpr IID iid = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}

// A vtable slot of a method the host never calls. It only keeps the methods
// after it at their places; its parameters are irrelevant because nothing
// calls it through this declaration.
#define QOVIN_UNUSED_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// All enums below are 32-bit in the ABI ([v1_enum]).
enum MoveFocusReason : INT32 {
  kMoveFocusProgrammatic = 0,
  kMoveFocusNext = 1,
  kMoveFocusPrevious = 2,
};

enum WebResourceContext : INT32 {
  kWebResourceContextAll = 0,
};

enum PreferredColorScheme : INT32 {
  kColorSchemeAuto = 0,
  kColorSchemeLight = 1,
  kColorSchemeDark = 2,
};

// COREWEBVIEW2_PROCESS_FAILED_KIND, values in the order of Microsoft's
// WebView2 SDK interface definition (WebView2.idl).
enum ProcessFailedKind : INT32 {
  kBrowserProcessExited = 0,
  kRenderProcessExited = 1,
  kRenderProcessUnresponsive = 2,
  kFrameRenderProcessExited = 3,
  kUtilityProcessExited = 4,
  kSandboxHelperProcessExited = 5,
  kGpuProcessExited = 6,
  kPpapiPluginProcessExited = 7,
  kPpapiBrokerProcessExited = 8,
  kUnknownProcessExited = 9,
};

// COREWEBVIEW2_WEB_ERROR_STATUS, values in the order of WebView2.idl.
enum WebErrorStatus : INT32 {
  kWebErrorUnknown = 0,
  kWebErrorCertificateCommonNameIsIncorrect = 1,
  kWebErrorCertificateExpired = 2,
  kWebErrorClientCertificateContainsErrors = 3,
  kWebErrorCertificateRevoked = 4,
  kWebErrorCertificateIsInvalid = 5,
  kWebErrorServerUnreachable = 6,
  kWebErrorTimeout = 7,
  kWebErrorHttpInvalidServerResponse = 8,
  kWebErrorConnectionAborted = 9,
  kWebErrorConnectionReset = 10,
  kWebErrorDisconnected = 11,
  kWebErrorCannotConnect = 12,
  kWebErrorHostNameNotResolved = 13,
  kWebErrorOperationCanceled = 14,
  kWebErrorRedirectFailed = 15,
  kWebErrorUnexpectedError = 16,
  kWebErrorValidAuthenticationCredentialsRequired = 17,
  kWebErrorValidProxyAuthenticationRequired = 18,
};

// Passed by value (4 bytes); alpha must be 0 or 255.
struct Color {
  BYTE a;
  BYTE r;
  BYTE g;
  BYTE b;
};
static_assert(sizeof(Color) == 4);
static_assert(sizeof(EventRegistrationToken) == 8);

}  // namespace qovin::webview2
