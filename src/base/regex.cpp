#include "base/regex.h"

#include "base/icu/icu_api.h"
#include "base/unicode.h"

namespace qovin {

struct Regex::Compiled {
  URegularExpression* pattern = nullptr;
  ~Compiled() {
    if (pattern != nullptr) icu().regexClose(pattern);
  }
};

Regex::Regex(std::string source, std::shared_ptr<const Compiled> compiled)
    : source_(std::move(source)), compiled_(std::move(compiled)) {}

Result<Regex> Regex::compile(std::string_view pattern) {
  auto loaded = loadIcu();
  if (!loaded.ok()) return loaded.error();
  const IcuApi& api = *loaded.value();
  const std::u16string utf16 = utf8ToUtf16(pattern);
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = api.regexOpen(reinterpret_cast<const UChar*>(utf16.data()),
                                    static_cast<int32_t>(utf16.size()), UREGEX_UNIX_LINES, &parseError,
                                    &status);
  if (U_FAILURE(status)) {
    return Error("invalid regular expression " + std::string(pattern) + ": " + api.errorName(status) +
                 " at offset " + std::to_string(parseError.offset));
  }
  return Regex(std::string(pattern), std::move(compiled));
}

bool Regex::search(std::string_view text) const {
  const IcuApi& api = icu();
  // A URegularExpression holds match state, so each search works on its own
  // clone; the compiled pattern itself is shared read-only.
  UErrorCode status = U_ZERO_ERROR;
  URegularExpression* matcher = api.regexClone(compiled_->pattern, &status);
  if (U_FAILURE(status) || matcher == nullptr) return false;
  const std::u16string utf16 = utf8ToUtf16(text);
  api.regexSetText(matcher, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                   &status);
  const bool found = U_SUCCESS(status) && api.regexFind(matcher, 0, &status) && U_SUCCESS(status);
  api.regexClose(matcher);
  return found;
}

}  // namespace qovin
