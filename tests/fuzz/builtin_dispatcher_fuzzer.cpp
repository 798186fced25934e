// Any module name and operation object through the built-in route, from a
// page at the content base (so nothing is refused for its origin): every
// request gets exactly one answer, every refusal is a text, and whatever
// reaches the link opener is a link it may hand to the system.
//
// Input: "<module>\n<operation JSON>"; inputs whose operation is not JSON
// are skipped (the receiver fuzzer covers undecodable texts).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json_writer.h"
#include "fuzz_app.h"

using namespace qovin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  if (newline == std::string::npos) return 0;
  const std::string module = input.substr(0, newline);
  const std::string operation = input.substr(newline + 1);
  // (nlohmann's reader takes a NUL byte for the end of the text.)
  if (operation.find('\0') != std::string::npos || !nlohmann::json::accept(operation)) return 0;

  const std::string text = R"({"cmd":"host","__hostModule":)" + json::quoteJsonString(module) +
                           R"(,"message":)" + operation + R"(,"callback":1,"error":2})";
  fuzz::FuzzApp app;
  const auto scripts = app.send(fuzz::FuzzApp::kBase, text);
  if (app.mainWindowGone()) return 0;  // a window operation closed the caller

  const auto answer = fuzz::expectOneAnswer(scripts, 1, 2, input);
  if (answer.callbackId == 2 && !answer.value.is_string()) fuzz::fail("a refusal that is not a text", input);
  for (const auto& opened : app.platform().openedLinks()) {
    if (opened.link.find('"') != std::string::npos || opened.link.find('\0') != std::string::npos) {
      fuzz::fail("the opener was handed a link with a quote or NUL: " + opened.link, input);
    }
  }
  return 0;
}
