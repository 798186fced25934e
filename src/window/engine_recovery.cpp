/*
 * Decides what a view does after its engine process ends or a top-level load fails, and builds the
 * page shown when the application cannot be. The backend reports events to EngineRecovery, which
 * keeps two separate memories: CrashGuard counts process ends, RetrySchedule sets the wait after
 * failed loads. Addresses are compared by origin with the content address, so other sites affect
 * neither. A resulting HostPage is then turned into HTML, whose script does the countdown and
 * loads the application again.
 */
#include "window/engine_recovery.h"

#include <algorithm>

#include "base/json_writer.h"

namespace qovin {
namespace {

// Text in a page, never markup: &, <, >, " and ' written as references.
std::string htmlText(std::string_view text) {
  // The input is read once and the output never rescanned, so the "&" of an inserted reference is
  // not escaped again.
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
  // An end before the application commits uses up the user's request, so a later commit cannot
  // reset the guard on the strength of it.
  userAsked_ = false;
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  // Once tripped, the number of ends no longer matters. The current delay is returned before it is
  // doubled, giving 1, 2, 4, 8, 16, 32 and then 60 s.
  if (tripped_) {
    const auto delay = nextRedisplay_;
    nextRedisplay_ = std::min(nextRedisplay_ * 2, kLongestRedisplay);
    return {Action::ShowHostPage, delay};
  }
  // Ends at 0, 20 and 40 s reload twice and trip on the third. With ends at 0, 30 and 60 s the
  // first is exactly a minute old and already dropped, so two remain and the view reloads.
  if (static_cast<int>(ends_.size()) < kLimit) return {Action::Reload};
  tripped_ = true;
  return {Action::ShowHostPage};
}

void CrashGuard::applicationCommitted() noexcept {
  if (!userAsked_) return;
  *this = CrashGuard{};
}

void RetrySchedule::interrupted(Clock::time_point now) noexcept {
  // Up for 59 s keeps the grown wait; 60 s brings it back to 2 s. The start time is cleared either
  // way, so the next commit begins a new stretch.
  if (upSince_ && now - *upSince_ >= kSettled) next_ = kFirst;
  upSince_.reset();
}

std::chrono::seconds RetrySchedule::failed(Clock::time_point now) noexcept {
  // Must run before `next_` is read, so that a failure after a long settled stretch waits 2 s
  // again. Failures in a row wait 2, 4, 8, 16, 32 and then 60 s.
  interrupted(now);
  const auto wait = next_;
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

EngineRecovery::Step EngineRecovery::processEnded(Clock::time_point now) {
  // Done even when the answer is a reload, or the time before the crash would count towards the
  // next stretch of being up.
  retries_.interrupted(now);
  const CrashGuard::Reaction reaction = crashes_.ended(now);
  if (reaction.action == CrashGuard::Action::Reload) return ReloadApplication{};
  // The zero is `retryAfter`: this page has no countdown, only its button. The guard's delay goes
  // into `showAfter`.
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
  // A retry started by the page's own timer is not the user's and must not arm the guard's reset.
  if (userInitiated && isSameOrigin(contentAddress_, address)) crashes_.userAsked();
}

void EngineRecovery::committed(std::string_view address, Clock::time_point now) {
  if (!isSameOrigin(contentAddress_, address)) return;
  crashes_.applicationCommitted();
  retries_.applicationCommitted(now);
}

std::string hostPageHtml(const HostPage& hostPage, const Url& contentAddress, Language language) {
  const auto [headline, advice, button] = hostPageWords(hostPage.reason, language);
  const HostPageFrame frame = hostPageFrame(language);
  std::string page = "<!doctype html><html lang=\"" + std::string(frame.languageTag) +
                     "\"><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"><title>" +
                     htmlText(frame.title) +
                     "</title><style>"
                     ":root{color-scheme:light dark}"
                     "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
                     "box-sizing:border-box;padding:1.5em;font:clamp(15px,1.1vw,26px)/1.5 system-ui,sans-serif;"
                     "color:#222;background:#fff}"
                     "main{max-width:36em}h1{font-size:1.4em;line-height:1.3;margin:0 0 .6em}p{margin:0 0 .8em}"
                     ".detail,.status{color:#666;font-size:.9em}"
                     "button{font:inherit;font-size:1.05em;padding:.45em 1.4em;margin-top:.6em;cursor:pointer}"
                     "@media (prefers-color-scheme:dark){body{color:#e8e8e8;background:#1f1f1f}"
                     ".detail,.status{color:#aaa}}"
                     "</style><main><h1>" +
                     htmlText(headline) + "</h1><p>" + htmlText(advice) + "</p>";
  if (!hostPage.detail.empty()) page += "<p class=\"detail\">" + htmlText(hostPage.detail) + "</p>";
  const bool retries = hostPage.retryAfter.count() > 0;
  if (retries) page += "<p class=\"status\" id=\"status\" role=\"status\"></p>";
  // The address stands inside a script, where HTML references are not decoded, so it needs
  // scriptString rather than htmlText.
  page += "<button id=\"retry\" type=\"button\" autofocus>" + htmlText(button) +
          "</button></main><script>(function(){var address=" + scriptString(contentAddress.href()) +
          ";var button=document.getElementById('retry');";
  if (retries) {
    // The wait is the page's own: a deadline, and the seconds left shown
    // once a second until it comes.
    const std::string wait = std::to_string(hostPage.retryAfter.count() * 1000);
    // A `retryAfter` of 2 s gives a wait of 2000 ms and a first text with 2. The seconds left are
    // computed from the deadline, so late ticks do not make the count drift. retry() stops the
    // ticking first, or a tick could overwrite the "trying" text when the button or the network's
    // return starts it early.
    page += "var status=document.getElementById('status');var retryingIn=" + scriptString(frame.retryingIn) +
            ";var due=Date.now()+" + wait +
            ";var ticking=0;function retry(){clearInterval(ticking);status.textContent=" +
            scriptString(frame.retrying) +
            ";location.href=address;}"
            "function tick(){var left=Math.ceil((due-Date.now())/1000);"
            "if(left>0)status.textContent=retryingIn.replace('{seconds}',left);}"
            "tick();ticking=setInterval(tick,1000);setTimeout(retry," +
            wait + ");addEventListener('online',retry);";
  } else {
    page += "function retry(){location.href=address;}";
  }
  // Both branches have to define retry() before this, since the button calls it with or without a
  // countdown.
  page += "button.addEventListener('click',retry);button.focus();})();</script></html>";
  return page;
}

}  // namespace qovin
