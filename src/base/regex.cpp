/*
 * Wraps ICU's regular expressions in a handle whose copies share one compiled pattern. compile()
 * opens the pattern at once and reports a bad one, while deferred() leaves the opening to the
 * first search(). Both go through openPattern under the same once flag, so finished work is not
 * repeated and later searches only read the result. Pattern and text are converted from UTF-8 to
 * UTF-16 first.
 */
#include "base/regex.h"

#include <mutex>

#include "base/icu/icu_api.h"
#include "base/unicode.h"

namespace qovin {

struct Regex::Compiled {
  // Set once: by compile(), or by the first search of a deferred pattern.
  mutable std::once_flag compiled;
  // Null until opened, and null for good if ICU rejects the pattern. The last Regex sharing this
  // object closes it.
  mutable URegularExpression* pattern = nullptr;
  ~Compiled() {
    if (pattern != nullptr) icu().regexClose(pattern);
  }
};

Regex::Regex(std::string source, std::shared_ptr<const Compiled> compiled)
    : source_(std::move(source)), compiled_(std::move(compiled)) {}

namespace {

URegularExpression* openPattern(const IcuApi& api, std::string_view pattern, UParseError& parseError,
                                UErrorCode& status) {
  const std::u16string utf16 = utf8ToUtf16(pattern);
  URegularExpression* opened = api.regexOpen(reinterpret_cast<const UChar*>(utf16.data()),
                                             static_cast<int32_t>(utf16.size()), UREGEX_UNIX_LINES, &parseError,
                                             &status);
  if (U_SUCCESS(status)) return opened;
  if (opened != nullptr) api.regexClose(opened);
  return nullptr;
}

}  // namespace

Result<Regex> Regex::compile(std::string_view pattern) {
  auto loaded = loadIcu();
  if (!loaded.ok()) return loaded.error();
  const IcuApi& api = *loaded.value();
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  auto compiled = std::make_shared<Compiled>();
  // Going through the flag marks the work as done; otherwise the first search() would open the
  // pattern again.
  std::call_once(compiled->compiled, [&] { compiled->pattern = openPattern(api, pattern, parseError, status); });
  if (compiled->pattern == nullptr) {
    return Error("invalid regular expression " + std::string(pattern) + ": " + api.errorName(status) +
                 " at offset " + std::to_string(parseError.offset));
  }
  return Regex(std::string(pattern), std::move(compiled));
}

Regex Regex::deferred(std::string_view pattern) { return Regex(std::string(pattern), std::make_shared<Compiled>()); }

bool Regex::search(std::string_view text) const {
  const IcuApi& api = icu();
  std::call_once(compiled_->compiled, [&] {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    compiled_->pattern = openPattern(api, source_, parseError, status);
  });
  if (compiled_->pattern == nullptr) return false;
  // A URegularExpression holds match state, so each search works on its own
  // clone; the compiled pattern itself is shared read-only.
  UErrorCode status = U_ZERO_ERROR;
  URegularExpression* matcher = api.regexClone(compiled_->pattern, &status);
  if (U_FAILURE(status) || matcher == nullptr) return false;
  // ICU keeps a pointer to this buffer rather than a copy, so it must outlive the find below.
  const std::u16string utf16 = utf8ToUtf16(text);
  api.regexSetText(matcher, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                   &status);
  // Index 0 searches from the start of the text. An error while matching counts as no match.
  const bool found = U_SUCCESS(status) && api.regexFind(matcher, 0, &status) && U_SUCCESS(status);
  api.regexClose(matcher);
  return found;
}

}  // namespace qovin
