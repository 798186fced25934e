#pragma once

#include <string_view>

namespace qovin {

// The languages the host's own words come in: Simplified Chinese for any
// Chinese locale (as the setup program does), English for every other.
enum class Language { English, SimplifiedChinese };

// The language for a locale name as the system gives it ("zh-CN", "zh_TW.UTF-8",
// "zh-Hant-HK", "en-US", "C", ""): Chinese for any Chinese variant.
Language languageOfLocale(std::string_view localeName);

// Why the host shows its own page instead of the application.
enum class HostPageReason {
  EngineEndedRepeatedly,  // the engine's process ended again and again
  Unreachable,            // the top-level load of the application failed
  OtherSiteUnreachable,   // a top-level load of another site failed
  EngineNotStarted,       // the engine could not be started again after its end
};

// The host page's words for `reason`: the headline, the advice under it and
// the button's label. The product's name in them is the one of
// product_text.h. A backend with no engine left to show a page with
// (Windows, after the engine failed to start again) shows these natively.
struct HostPageWords {
  std::string_view headline;
  std::string_view advice;
  std::string_view button;
};
HostPageWords hostPageWords(HostPageReason reason, Language language);

// The words around them: the page's language tag, its title, and the
// countdown to the page's own retry ("{seconds}" stands for the number) and
// what it says while it tries.
struct HostPageFrame {
  std::string_view languageTag;
  std::string_view title;
  std::string_view retryingIn;
  std::string_view retrying;
};
HostPageFrame hostPageFrame(Language language);

// Why a load failed, as far as the engine says (WebView2 gives a status; the
// Linux engine its own words, which are shown as they are).
enum class LoadFailure {
  NameNotResolved,
  Disconnected,
  ServerUnreachable,
  Timeout,
  ConnectionInterrupted,
  CertificateInvalid,
  BadResponse,
  RedirectFailed,
  Other,
};
std::string_view loadFailureWords(LoadFailure failure, Language language);

}  // namespace qovin
