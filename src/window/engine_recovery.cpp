#include "window/engine_recovery.h"

#include <algorithm>

#include "base/json_writer.h"

namespace qovin {
namespace {

// Text in a page, never markup: &, <, >, " and ' written as references.
std::string htmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A JSON string that may stand inside a <script> element: no "</" can end it.
std::string scriptString(std::string_view text) {
  std::string quoted = json::quoteJsonString(text);
  std::string out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '<') {
      out += "\\u003c";
    } else {
      out += quoted[i];
    }
  }
  return out;
}

}  // namespace

CrashGuard::Reaction CrashGuard::ended(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  if (static_cast<int>(ends_.size()) < kLimit) return Reaction::Reload;
  ends_.clear();
  return Reaction::ShowHostPage;
}

std::chrono::seconds RetrySchedule::next() {
  const auto now = next_;
  next_ = std::min(next_ * 2, kLongest);
  return now;
}

bool isApplicationAddress(const Url& contentAddress, std::string_view failedUrl) {
  const auto failed = Url::parse(failedUrl);
  return failed && failed->origin() != "null" && failed->origin() == contentAddress.origin();
}

HostPageWords hostPageWords(HostPageReason reason) {
  switch (reason) {
    case HostPageReason::Unreachable:
      return {"QOVIN智能助手 cannot reach the assistant right now.",
              "Check the network connection. The assistant loads again by itself as soon as it can be reached."};
    case HostPageReason::EngineNotStarted:
      return {"QOVIN智能助手 could not start the assistant's view again.",
              "Your login is kept. Try again to start it once more."};
    case HostPageReason::EngineEndedRepeatedly:
      break;
  }
  return {"QOVIN智能助手 stopped showing the assistant: its page ended several times in a row.",
          "Your login is kept. Try again to load the assistant once more."};
}

std::string hostPageHtml(HostPageReason reason, const Url& contentAddress, std::string_view detail,
                         std::chrono::seconds retryAfter) {
  const bool unreachable = reason == HostPageReason::Unreachable;
  const auto [headline, advice] = hostPageWords(reason);
  std::string page =
      "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>QOVIN智能助手</title>"
      "<style>body{font:16px/1.5 sans-serif;margin:10vh auto;max-width:36em;padding:0 1em;color:#222}"
      "p.detail{color:#666;font-size:14px}"
      "button{position:fixed;left:50%;top:50%;transform:translate(-50%,-50%);font-size:18px;padding:.5em 1.5em}"
      "</style>"
      "<h1>" + htmlText(headline) + "</h1><p>" + htmlText(advice) + "</p>";
  if (!detail.empty()) page += "<p class=\"detail\">" + htmlText(detail) + "</p>";
  page += "<button id=\"retry\" type=\"button\">Try again</button><script>(function(){var address=" +
          scriptString(contentAddress.href()) +
          ";function retry(){location.href=address;}"
          "document.getElementById('retry').addEventListener('click',retry);";
  if (unreachable) {
    page += "addEventListener('online',retry);setTimeout(retry," + std::to_string(retryAfter.count() * 1000) + ");";
  }
  page += "})();</script></html>";
  return page;
}

}  // namespace qovin
