// Any text from a page showing any address: the host decodes it, judges the
// origin, routes it, and answers a decodable call exactly once (or, for text
// it cannot decode, says why in the console and answers nothing).
//
// Input: "<current URL>\n<page text>"; without a newline the whole input is
// the text and the page shows the content base.

#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/invoke_payload.h"
#include "bridge/receiver.h"
#include "fake/page_scripts.h"
#include "fuzz_app.h"

using namespace qovin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string url = newline == std::string::npos ? fuzz::FuzzApp::kBase : input.substr(0, newline);
  const std::string text = newline == std::string::npos ? input : input.substr(newline + 1);

  fuzz::FuzzApp app;
  const auto scripts = app.send(url, text);
  if (app.mainWindowGone()) return 0;  // the call closed its own window

  auto decoded = decodeInvokePayload(text);
  if (!decoded.ok()) {
    if (scripts.size() != 1 || fake::readConsoleError(scripts[0]) != "JSON error: " + decoded.error().message) {
      fuzz::fail("an undecodable text must give exactly one console error", input);
    }
    return 0;
  }
  if (decoded.value().cmd == kPageLoadCommand) {
    if (!fuzz::answersIn(scripts).empty()) fuzz::fail("the page-load signal was answered", input);
    return 0;
  }
  fuzz::expectOneAnswer(scripts, decoded.value().callback, decoded.value().error, input);
  return 0;
}
