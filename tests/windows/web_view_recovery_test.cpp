// The page comes back on the scripted engine: each process failure kind gets
// its reaction, a loop of ends gets the host's page, and a failed top-level
// load of the application gets the host's page with the reason and a retry
// that waits longer each time, until the application loads again.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web_view_host_fixture.h"
#include "window/win32/webview2/web_view_host.h"

namespace qovin::win32 {
namespace {

using namespace webview2;
using test::WebViewHostTest;

constexpr const char* kApplication = "https://app.ai-qovin.com/";

class WebViewRecoveryTest : public WebViewHostTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(pendingFor(kApplication))); }

  void TearDown() override {
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }

  // The pages the host loaded as text since the log was last cleared.
  std::vector<std::string> hostPages() const {
    std::vector<std::string> pages;
    for (const auto& call : engine.log) {
      if (call.rfind("view.NavigateToString(", 0) == 0) pages.push_back(call);
    }
    return pages;
  }

  std::uint64_t documentNumber() const { return window->shownDocument().number; }
};

TEST_F(WebViewRecoveryTest, EachProcessFailureKindGetsItsReaction) {
  struct Case {
    ProcessFailedKind kind;
    bool documentLost;
    bool reloads;
  };
  // The top document's render process: its document is gone, the content
  // address loads again. The browser process: the document is gone, and the
  // view with it (not brought back yet). Anything the runtime starts again
  // itself, with the top document still there: nothing.
  const Case cases[] = {
      {kRenderProcessExited, true, true},          {kRenderProcessUnresponsive, true, true},
      {kFrameRenderProcessExited, false, false},   {kUtilityProcessExited, false, false},
      {kSandboxHelperProcessExited, false, false}, {kGpuProcessExited, false, false},
      {kPpapiPluginProcessExited, false, false},   {kPpapiBrokerProcessExited, false, false},
      {kUnknownProcessExited, false, false},       {kBrowserProcessExited, true, false},
  };
  for (const Case& c : cases) {
    engine.log.clear();
    const std::uint64_t before = documentNumber();
    ASSERT_EQ(engine.raiseProcessFailed(c.kind), S_OK) << c.kind;
    const std::vector<std::string> reload{std::string("view.Navigate(") + kApplication + ")"};
    EXPECT_EQ(engine.log, c.reloads ? reload : std::vector<std::string>{}) << "kind " << c.kind;
    // The lost document's state ends at once, before any new one starts.
    EXPECT_EQ(documentNumber(), c.documentLost ? before + 1 : before) << "kind " << c.kind;
  }
}

TEST_F(WebViewRecoveryTest, TheThirdEndWithinAMinuteShowsTheHostPageAndReArmsTheGuard) {
  engine.log.clear();
  for (int end = 0; end < CrashGuard::kLimit; ++end) ASSERT_EQ(engine.raiseProcessFailed(kRenderProcessExited), S_OK);
  const std::string reload = std::string("view.Navigate(") + kApplication + ")";
  EXPECT_EQ(std::count(engine.log.begin(), engine.log.end(), reload), CrashGuard::kLimit - 1);
  const auto pages = hostPages();
  ASSERT_EQ(pages.size(), 1u) << ::testing::PrintToString(engine.log);
  EXPECT_NE(pages[0].find("stopped showing the assistant"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("var address=\"https://app.ai-qovin.com/\""), std::string::npos) << pages[0];
  // No retry by itself: only the user's "Try again".
  EXPECT_EQ(pages[0].find("setTimeout"), std::string::npos) << pages[0];
  // The count starts afresh.
  engine.log.clear();
  ASSERT_EQ(engine.raiseProcessFailed(kRenderProcessExited), S_OK);
  EXPECT_EQ(engine.log, std::vector<std::string>{reload});
}

TEST_F(WebViewRecoveryTest, OnlyAFailedLoadOfTheApplicationTheServerNeverAnsweredShowsTheHostPage) {
  struct Case {
    const wchar_t* url;
    bool success;
    WebErrorStatus status;
    std::optional<int> httpStatus;  // nothing: an older runtime's arguments
    const char* reason;             // nothing expected when null
  };
  const Case cases[] = {
      {L"https://app.ai-qovin.com/chat", false, kWebErrorHostNameNotResolved, 0, "server name could not be found"},
      {L"https://app.ai-qovin.com/", false, kWebErrorDisconnected, std::nullopt, "lost its network connection"},
      {L"https://app.ai-qovin.com/", false, kWebErrorCannotConnect, 0, "could not be reached"},
      {L"https://app.ai-qovin.com/", false, kWebErrorCertificateExpired, 0, "certificate is not valid"},
      {L"https://app.ai-qovin.com/", false, kWebErrorTimeout, 0, "took too long"},
      // Cancelled by the host or by a newer navigation.
      {L"https://app.ai-qovin.com/", false, kWebErrorOperationCanceled, 0, nullptr},
      // The server answered: its page stays, whatever the status.
      {L"https://app.ai-qovin.com/", false, kWebErrorUnknown, 404, nullptr},
      {L"https://app.ai-qovin.com/", false, kWebErrorConnectionAborted, 200, nullptr},
      {L"https://app.ai-qovin.com/", false, kWebErrorValidAuthenticationCredentialsRequired, std::nullopt, nullptr},
      // Another site's failure is the engine's to show.
      {L"https://elsewhere.example/", false, kWebErrorHostNameNotResolved, 0, nullptr},
      {L"https://app.ai-qovin.com/", true, kWebErrorUnknown, 200, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine.navigate(c.url));
    engine.log.clear();
    ASSERT_EQ(engine.completeNavigation(c.success, c.status, c.httpStatus), S_OK);
    const auto pages = hostPages();
    if (c.reason == nullptr) {
      EXPECT_EQ(pages, std::vector<std::string>{}) << "status " << c.status;
      continue;
    }
    ASSERT_EQ(pages.size(), 1u) << "status " << c.status;
    EXPECT_NE(pages[0].find("cannot reach the assistant"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find(c.reason), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("var address=\"https://app.ai-qovin.com/\""), std::string::npos) << pages[0];
  }
}

TEST_F(WebViewRecoveryTest, RetriesWaitLongerEachTimeUntilTheApplicationLoadsAgain) {
  // The wait each failure's page shows, or the step that comes between.
  struct Step {
    const wchar_t* url;
    bool success;
    const char* wait;  // the retry in the page shown, null when none is shown
  };
  const Step steps[] = {
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,2000)"},
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,4000)"},
      {L"https://elsewhere.example/", true, nullptr},  // another site's load resets nothing
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,8000)"},
      {L"https://app.ai-qovin.com/", true, nullptr},
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,2000)"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(engine.navigate(step.url));
    engine.log.clear();
    ASSERT_EQ(engine.completeNavigation(step.success, kWebErrorServerUnreachable), S_OK);
    const auto pages = hostPages();
    if (step.wait == nullptr) {
      EXPECT_EQ(pages, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find(step.wait), std::string::npos) << pages[0];
  }
}

}  // namespace
}  // namespace qovin::win32
