// Any input against any base: the parser never fails unsafely, and a parsed
// URL read back from its serialisation serialises the same way (and keeps
// its origin), as the URL Standard promises.
//
// Input: "<input>\n<base>"; without a newline there is no base.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/url.h"
#include "finding.h"

using namespace qovin;

namespace {

void checkRoundTrip(const Url& url, const std::string& input) {
  const std::string href = url.href();
  const auto again = Url::parse(href);
  if (!again) fuzz::fail("the serialisation does not parse: " + href, input);
  if (again->href() != href) fuzz::fail("serialisation changed: " + href + " -> " + again->href(), input);
  if (again->origin() != url.origin()) fuzz::fail("origin changed: " + url.origin() + " -> " + again->origin(), input);
  const auto parts = [](const Url& u) {
    return std::vector<std::string>{u.protocol(), u.username(), u.password(), u.host(), u.hostname(),
                                    u.port(),     u.pathname(), u.search(),   u.hash()};
  };
  if (parts(*again) != parts(url)) fuzz::fail("a component changed when read back: " + href, input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string text = input.substr(0, newline);
  std::optional<Url> base;
  if (newline != std::string::npos) {
    base = Url::parse(input.substr(newline + 1));
    if (base) checkRoundTrip(*base, input);
  }
  if (auto url = Url::parse(text, base ? &*base : nullptr)) checkRoundTrip(*url, input);
  return 0;
}
