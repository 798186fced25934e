#include "window/engine_recovery.h"

#include <algorithm>

#include "base/json_writer.h"
#include "config/product_text.h"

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
  userAsked_ = false;
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  if (tripped_) {
    const auto delay = nextRedisplay_;
    nextRedisplay_ = std::min(nextRedisplay_ * 2, kLongestRedisplay);
    return {Action::ShowHostPage, delay};
  }
  if (static_cast<int>(ends_.size()) < kLimit) return {Action::Reload};
  tripped_ = true;
  return {Action::ShowHostPage};
}

void CrashGuard::applicationCommitted() noexcept {
  if (!userAsked_) return;
  *this = CrashGuard{};
}

void RetrySchedule::interrupted(Clock::time_point now) noexcept {
  if (upSince_ && now - *upSince_ >= kSettled) next_ = kFirst;
  upSince_.reset();
}

std::chrono::seconds RetrySchedule::failed(Clock::time_point now) noexcept {
  interrupted(now);
  const auto wait = next_;
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

EngineRecovery::Step EngineRecovery::processEnded(Clock::time_point now) {
  retries_.interrupted(now);
  const CrashGuard::Reaction reaction = crashes_.ended(now);
  if (reaction.action == CrashGuard::Action::Reload) return ReloadApplication{};
  return HostPage{HostPageReason::EngineEndedRepeatedly, {}, std::chrono::seconds{0}, reaction.delay};
}

HostPage EngineRecovery::loadFailed(std::string_view address, std::string_view detail, Clock::time_point now) {
  if (!isSameOrigin(contentAddress_, address)) {
    // Another site: the way back to the assistant, never a retry of a site
    // the host has no business loading again.
    return HostPage{HostPageReason::OtherSiteUnreachable, std::string(detail)};
  }
  return HostPage{HostPageReason::Unreachable, std::string(detail), retries_.failed(now)};
}

void EngineRecovery::navigationStarting(std::string_view address, bool userInitiated) {
  if (userInitiated && isSameOrigin(contentAddress_, address)) crashes_.userAsked();
}

void EngineRecovery::committed(std::string_view address, Clock::time_point now) {
  if (!isSameOrigin(contentAddress_, address)) return;
  crashes_.applicationCommitted();
  retries_.applicationCommitted(now);
}

HostPageWords hostPageWords(HostPageReason reason) {
  switch (reason) {
    case HostPageReason::Unreachable:
      return {QOVIN_PRODUCT_NAME " cannot reach the assistant right now.",
              "Check the network connection. The assistant loads again by itself as soon as it can be reached.",
              "Try again"};
    case HostPageReason::OtherSiteUnreachable:
      return {"The page the assistant opened could not be loaded.",
              "Go back to the assistant and try again from there.", "Back to the assistant"};
    case HostPageReason::EngineNotStarted:
      return {QOVIN_PRODUCT_NAME " could not start the assistant's view again.",
              "Your login is kept. Try again to start it once more.", "Try again"};
    case HostPageReason::EngineEndedRepeatedly:
      break;
  }
  return {QOVIN_PRODUCT_NAME " stopped showing the assistant: its page ended several times in a row.",
          "Your login is kept. Try again to load the assistant once more.", "Try again"};
}

std::string hostPageHtml(const HostPage& hostPage, const Url& contentAddress) {
  const auto [headline, advice, button] = hostPageWords(hostPage.reason);
  std::string page =
      "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>" QOVIN_PRODUCT_NAME "</title>"
      "<style>body{font:16px/1.5 sans-serif;margin:10vh auto;max-width:36em;padding:0 1em;color:#222}"
      "p.detail{color:#666;font-size:14px}button{font-size:18px;padding:.5em 1.5em;margin-top:1em}"
      "</style>"
      "<h1>" + htmlText(headline) + "</h1><p>" + htmlText(advice) + "</p>";
  if (!hostPage.detail.empty()) page += "<p class=\"detail\">" + htmlText(hostPage.detail) + "</p>";
  page += "<button id=\"retry\" type=\"button\" autofocus>" + htmlText(button) +
          "</button><script>(function(){var address=" + scriptString(contentAddress.href()) +
          ";function retry(){location.href=address;}var button=document.getElementById('retry');"
          "button.addEventListener('click',retry);button.focus();";
  if (hostPage.retryAfter.count() > 0) {
    page += "addEventListener('online',retry);setTimeout(retry," +
            std::to_string(hostPage.retryAfter.count() * 1000) + ");";
  }
  page += "})();</script></html>";
  return page;
}

}  // namespace qovin
