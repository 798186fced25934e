/*
 * Sends the messages a page would send to the built-in modules and checks the reply scripts its
 * window is given, first from tables of cases and then with hundreds in flight. A reply carries
 * one of the two callback ids its message named, which is how the tests tell success from refusal.
 * Work is split between pool threads and the fake platform's main loop, so the overlapping tests
 * drain both with settle before they count. Some of them stop the loop or destroy a window midway.
 */
#include <map>

#include <gtest/gtest.h>

#include "app/build_app_context.h"
#include "fake/app_fixture.h"

namespace qovin {
namespace {

// The leading space lets the quoted feature name go straight in front: `app > show` becomes 'app >
// show' not in the allowlist, and so on.
const std::string kAllowlistDocs = " not in the allowlist (https://docs.ai-qovin.com/host/configuration#allowlist)";
std::string notAllowed(const std::string& feature) { return "'" + feature + "'" + kAllowlistDocs; }
// The name is echoed as the page sent it, case and emptiness included: "app" is refused as absent
// although "App" exists.
std::string absent(const std::string& module) {
  return "The `" + module + "` module is not enabled. You must enable one of its APIs in the allowlist.";
}

struct Case {
  std::string module;
  std::string message;
  bool resolved;
  nlohmann::json value;
};

class BuiltInTest : public fake::AppFixture {
 protected:
  // The cases run in order against one application, so what they leave in the fake platform adds
  // up, which the link test relies on. Callback 1 means success and 2 an error.
  void expectAnswers(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      const auto reply = callBuiltIn(c.module, c.message);
      EXPECT_EQ(reply.callbackId, c.resolved ? 1u : 2u) << c.module << " " << c.message;
      EXPECT_EQ(reply.value, c.value) << c.module << " " << c.message;
    }
  }
};

// A command that is known but switched off is named as not in the allowlist, while an unknown one
// gets the list of known commands. Extra fields are ignored. A module that is not enabled gets the
// same refusal whatever its command is.
TEST_F(BuiltInTest, AppAndNotificationAndModuleRefusals) {
  expectAnswers({
      {"App", R"({"cmd":"getAppName"})", true, "QOVIN智能助手"},
      {"App", R"({"cmd":"getAppVersion"})", true, "0.0.8"},
      {"App", R"({"cmd":"getHostVersion","extra":1})", true, "1.6.1"},
      {"App", R"({"cmd":"show","anything":[1,2]})", false, notAllowed("app > show")},
      {"App", R"({"cmd":"hide"})", false, notAllowed("app > hide")},
      {"App", R"({"cmd":"foo"})", false,
       "unknown variant `foo`, expected one of `getAppVersion`, `getAppName`, `getHostVersion`, `show`, `hide`"},
      {"App", R"({})", false, "missing field `cmd`"},
      {"App", R"("getAppName")", false, "invalid type: string \"getAppName\", expected internally tagged enum AppCmd"},
      {"app", R"({"cmd":"getAppName"})", false, absent("app")},
      {"Fs", R"({"cmd":"readFile","path":"/etc/passwd"})", false, absent("Fs")},
      {"Dialog", R"({"cmd":"confirmDialog","message":"x"})", false, absent("Dialog")},
      {"", R"({"cmd":"x"})", false, absent("")},
      {"Notification", R"({"cmd":"requestNotificationPermission"})", true, "denied"},
      {"Notification", R"({"cmd":"isNotificationPermissionGranted"})", true, false},
      {"Notification", R"({"cmd":"notification","options":{"title":"t"}})", false, notAllowed("notification > all")},
      {"Notification", R"({"cmd":"x"})", false,
       "unknown variant `x`, expected one of `notification`, `requestNotificationPermission`, "
       "`isNotificationPermissionGranted`"},
  });
  // Nine module names pages commonly send, and an overwritten `module` key.
  for (const char* module : {"Process", "Fs", "Os", "Path", "Dialog", "Cli", "Http", "GlobalShortcut", "Clipboard"}) {
    EXPECT_EQ(callBuiltIn(module, R"({"cmd":"x"})").value, absent(module));
  }
  // `__hostModule` decides which module gets the message. The page's own `module` key has no say,
  // so the answer is App's and not the refusal for Fs.
  const auto overwritten = send(
      R"({"cmd":"host","__hostModule":"App","module":"Fs","message":{"cmd":"getAppName"},"callback":1,"error":2})");
  ASSERT_EQ(overwritten.size(), 1u);
  EXPECT_EQ(fake::readReplyScript(overwritten[0])->value, "QOVIN智能助手");
  const auto noMessage = send(R"({"cmd":"host","__hostModule":"App","callback":1,"error":2})");
  ASSERT_EQ(noMessage.size(), 1u);
  EXPECT_EQ(fake::readReplyScript(noMessage[0])->value, "missing field `message`");
}

TEST_F(BuiltInTest, WindowQueriesAndRefusals) {
  // Builds a window query as JSON text. `label` is a raw fragment that brings its own trailing
  // comma, so it lands before `cmd`, and an empty string leaves the key out altogether.
  auto manage = [](const std::string& type, const std::string& label = "") {
    return R"({"cmd":"manage","data":{)" + label + R"("cmd":{"type":")" + type + R"("}}})";
  };
  // A missing, empty or null label gives the answer for the main window. A label of the wrong type
  // is a type error only if the query type itself is allowed. Unlike App, this module refuses the
  // unknown command `foo` under the plain name `window` instead of listing the variants.
  expectAnswers({
      {"Window", manage("innerSize"), true, {{"width", 1440}, {"height", 900}}},
      {"Window", manage("outerPosition"), true, {{"x", 2}, {"y", 10}}},
      {"Window", manage("scaleFactor"), true, 1.0},
      {"Window", manage("isFocused"), true, true},
      {"Window", manage("isMaximized"), true, false},
      {"Window", manage("title"), true, "QOVIN智能助手"},
      {"Window", manage("theme"), true, "light"},
      {"Window", manage("innerSize", R"("label":"",)"), true, {{"width", 1440}, {"height", 900}}},
      {"Window", manage("innerSize", R"("label":null,)"), true, {{"width", 1440}, {"height", 900}}},
      {"Window", manage("innerSize", R"("label":"main",)"), true, {{"width", 1440}, {"height", 900}}},
      {"Window", manage("innerSize", R"("label":"other",)"), false,
       "webview not found: invalid label or it was closed"},
      {"Window", manage("innerSize", R"("label":5,)"), false, "invalid type: integer `5`, expected a string"},
      {"Window", manage("setTitle"), false, notAllowed("window > setTitle")},
      // A refused type is refused before the label is read, wherever it stands.
      {"Window", manage("setTitle", R"("label":5,)"), false, notAllowed("window > setTitle")},
      {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setTitle"},"label":5}})", false,
       notAllowed("window > setTitle")},
      {"Window", manage("setFocus"), false, notAllowed("window")},
      {"Window", manage("toggleMaximize"), false, notAllowed("window > maximize and window > unmaximize")},
      {"Window", manage("__toggleMaximize"), false, notAllowed("window > maximize and window > unmaximize")},
      {"Window", manage("startDragging"), false, notAllowed("window > startDragging")},
      {"Window", manage("__toggleDevtools"), false, notAllowed("devtools")},
      {"Window", manage("close"), false, notAllowed("window > close")},
      {"Window", manage("Window"), false, absent("Window")},
      {"Window", R"({"cmd":"manage","data":{"cmd":{}}})", false, "missing field `type`"},
      {"Window", R"({"cmd":"manage","data":{}})", false, "missing field `cmd`"},
      {"Window", R"({"cmd":"manage"})", false, "missing field `data`"},
      {"Window", R"({"cmd":"createWebview","data":{"options":{"url":"https://evil.example"}}})", false,
       notAllowed("window > create")},
      {"Window", R"({"cmd":"foo"})", false, notAllowed("window")},
  });
}

TEST_F(BuiltInTest, MonitorObjectsKeepTheirFieldOrder) {
  const auto scripts = send(
      R"({"cmd":"host","__hostModule":"Window","message":{"cmd":"manage","data":{"cmd":{"type":"availableMonitors"}}},"callback":1,"error":2})");
  ASSERT_EQ(scripts.size(), 1u);
  // The raw script is searched because nlohmann::json sorts object keys by default, so a parsed
  // reply would have lost the order. Text also tells 1.0 from 1, which compare equal as JSON
  // numbers.
  EXPECT_NE(scripts[0].find(
                R"([{"name":"Fake-1","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},"scaleFactor":1.0}])"),
            std::string::npos)
      << scripts[0];
}

TEST_F(BuiltInTest, ShellOpenChecksProgramScopeAndNulBeforeTheSystem) {
  const std::string scope =
      "shell error: failed to open: Scoped command argument at position 0 was found, but failed regex validation "
      R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  // The pattern needs a word character and then at least one more character. For the host `ab`,
  // `\w+` gives back the b so that `.+` can match it; the host `a` leaves nothing and fails. A
  // plus sign is no word character, so that number fails too. A NUL passes the pattern and is
  // refused one step later. The program name is checked before the scope: the ftp link gets the
  // error for its unknown program, not the one for its address.
  expectAnswers({
      {"Shell", R"({"cmd":"open","path":"https://example.com/a b"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"https://ab"})", true, nullptr},
      // "." stops only at a line feed, so every other line end passes.
      {"Shell", R"({"cmd":"open","path":"https://ab\r"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"https://ab\u2028"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"https://a\nb"})", false, scope},
      {"Shell", R"({"cmd":"open","path":"https://a"})", false, scope},
      {"Shell", R"({"cmd":"open","path":"tel:+4930123"})", false, scope},
      {"Shell", R"({"cmd":"open","path":"tel:4930123"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"mailto:ann@example.com"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"file:///etc/passwd"})", false, scope},
      {"Shell", R"({"cmd":"open","path":"https://x.example/\"q\""})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"https://ex\u0000ample"})", false,
       "shell error: failed to open: Scoped shell IO error: path contains NUL byte(s)"},
      {"Shell", R"({"cmd":"open","path":"https://example.com","with":"FireFox"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"https://example.com","with":"Google Chrome"})", true, nullptr},
      {"Shell", R"({"cmd":"open","path":"ftp://outside","with":"netscape"})", false,
       "unknown program name: netscape"},
      {"Shell", R"({"cmd":"open","path":"https://example.com","with":null})", true, nullptr},
      {"Shell", R"({"cmd":"open"})", false, "missing field `path`"},
      {"Shell", R"({"cmd":"open","with":5})", false, "missing field `path`"},
      {"Shell", R"({"cmd":"open","path":5})", false, "invalid type: integer `5`, expected a string"},
      {"Shell", R"({"cmd":"execute","program":"sh","args":["-c","rm -rf /"]})", false,
       notAllowed("shell > execute or shell > sidecar")},
      {"Shell", R"({"cmd":"stdinWrite"})", false, notAllowed("shell > execute or shell > sidecar")},
      {"Shell", R"({"cmd":"killChild"})", false, notAllowed("shell > execute or shell > sidecar")},
      {"Shell", R"({"cmd":"spawn"})", false,
       "unknown variant `spawn`, expected one of `open`, `execute`, `stdinWrite`, `killChild`"},
  });
  // Just the accepted links may have reached the platform, in the order sent: ten entries, none
  // from a refused case. Quotes arrive as %22 while the blank in a link stays, and program names
  // arrive in lower case with a hyphen for the blank.
  const auto opened = platform_.openedLinks();
  std::vector<std::pair<std::string, std::optional<std::string>>> seen;
  for (const auto& link : opened) seen.emplace_back(link.link, link.program);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                      {"https://example.com/a b", std::nullopt},
                      {"https://ab", std::nullopt},
                      {"https://ab\r", std::nullopt},
                      {"https://ab\u2028", std::nullopt},
                      {"tel:4930123", std::nullopt},
                      {"mailto:ann@example.com", std::nullopt},
                      {"https://x.example/%22q%22", std::nullopt},
                      {"https://example.com", "firefox"},
                      {"https://example.com", "google-chrome"},
                      {"https://example.com", std::nullopt},
                  }));
}

TEST_F(BuiltInTest, ShellOpenReportsTheSystemsRefusal) {
  // The link matches the scope, so the request gets as far as the platform and comes back with its
  // error, the code appended in brackets.
  platform_.openLinkFailure = OsError{"No application is associated with the specified file", 1155};
  EXPECT_EQ(callBuiltIn("Shell", R"({"cmd":"open","path":"mailto:ann@example.com"})").value,
            "shell error: failed to open: Scoped shell IO error: No application is associated with the specified "
            "file (os error 1155)");
}

TEST_F(BuiltInTest, HundredsOfOverlappingRequestsAreEachAnsweredOnce) {
  // Scripts left from before have to go, as the loop below takes each script for a reply and ends
  // the test at one that is not.
  mainWindow().clearScripts();
  constexpr int kCalls = 600;
  // Each entry continues the text `"__hostModule":`, so it starts with the module name and goes on
  // with the message. Index 2, setTitle, is the one that is refused.
  const char* messages[] = {
      R"("App","message":{"cmd":"getAppName"})",
      R"("Window","message":{"cmd":"manage","data":{"cmd":{"type":"innerSize"}}})",
      R"("Window","message":{"cmd":"manage","data":{"cmd":{"type":"setTitle"}}})",
      R"("Notification","message":{"cmd":"isNotificationPermissionGranted"})",
  };
  for (int i = 0; i < kCalls; ++i) {
    // Call i gets the id 2i for success and 2i + 1 for an error, so one number tells both the call
    // and the outcome: id 13 is call 13 / 2 = 6, and odd because 6 % 4 = 2 is the refused message.
    app_->onPageMessage("main", kBase, R"({"cmd":"host","__hostModule":)" + std::string(messages[i % 4]) +
                                    ",\"callback\":" + std::to_string(2 * i) + ",\"error\":" +
                                    std::to_string(2 * i + 1) + "}");
    if (i % 50 == 0) platform_.runPending();  // the main thread keeps serving queries meanwhile
  }
  platform_.settle();
  std::map<std::uint64_t, int> answers;
  for (const auto& script : mainWindow().scripts()) {
    auto reply = fake::readReplyScript(script);
    ASSERT_TRUE(reply) << script;
    ++answers[reply->callbackId / 2];
    const bool refused = (reply->callbackId / 2) % 4 == 2;
    EXPECT_EQ(reply->callbackId % 2, refused ? 1u : 0u) << script;
  }
  // The map holds distinct calls, so a lost answer makes it smaller; a second answer to the same
  // call shows in the counts below instead.
  ASSERT_EQ(answers.size(), static_cast<std::size_t>(kCalls));
  for (const auto& [call, count] : answers) EXPECT_EQ(count, 1) << call;
}

TEST_F(BuiltInTest, QueriesInFlightWhenTheLoopStopsNeitherCrashNorHang) {
  mainWindow().clearScripts();
  for (int i = 0; i < 50; ++i) {
    app_->onPageMessage("main", kBase,
        R"({"cmd":"host","__hostModule":"Window","message":{"cmd":"manage","data":{"cmd":{"type":"title"}}},"callback":1,"error":2})");
  }
  // The baseline for the count below: nothing may have been dropped before the loop stops.
  ASSERT_EQ(platform_.droppedPosts(), 0u);
  platform_.stopLoop();
  platform_.settle();  // returns only once every task has ended: none waits for the stopped loop
  // Nothing ran on the main thread, so each query posted its question and,
  // once the stopped loop dropped that, its one answer: two posts a query,
  // both thrown away. A query that gave no answer, or two, changes the count.
  EXPECT_EQ(platform_.droppedPosts(), 2u * 50);
  EXPECT_TRUE(mainWindow().scripts().empty());
}

TEST_F(BuiltInTest, MixedWorkInFlightWhenTheLoopStopsAndTheAppEndsNeitherCrashesNorHangs) {
  // Queries and event calls need the main thread; link opening does not.
  // The loop stops and the application is destroyed while pool threads are
  // still in the middle of all of them.
  const char* messages[] = {
      R"("Window","message":{"cmd":"manage","data":{"cmd":{"type":"title"}}})",
      R"("Event","message":{"cmd":"listen","event":"x","handler":3})",
      R"("Event","message":{"cmd":"emit","event":"x","payload":[1]})",
      R"("Shell","message":{"cmd":"open","path":"https://example.com/in-flight"})",
      R"("App","message":{"cmd":"getAppName"})",
  };
  constexpr int kCalls = 200;
  for (int i = 0; i < kCalls; ++i) {
    app_->onPageMessage("main", kBase, R"({"cmd":"host","__hostModule":)" + std::string(messages[i % 5]) +
                                    R"(,"callback":1,"error":2})");
    if (i % 20 == 0) platform_.runPending();
  }
  platform_.stopLoop();
  // The order is the point: the application goes while its tasks may still be running, and settle
  // waits for them only afterwards. The platform has to outlive both.
  app_.reset();
  platform_.settle();
  EXPECT_EQ(platform_.pendingCount(), 0u);
  // One message in five opens a link, so 200 / 5 = 40 must arrive in spite of the stop.
  EXPECT_EQ(platform_.openedLinks().size(), static_cast<std::size_t>(kCalls / 5));
}

TEST(BuiltInWindowsTest, QueriesAboutAWindowThatEndsMeanwhileAreEachAnsweredOnce) {
  // Two windows; the page in "main" keeps asking about "side" while "side"
  // is destroyed with some of those questions still queued.
  fake::FakePlatform platform;
  auto context = buildAppContext("https://app.example/");
  ASSERT_TRUE(context.ok());
  // The second window has to be in the configuration before the start, so a copy is changed and
  // put back into the context. The copied entry keeps main's size, which is why "side" answers
  // 1440 by 900 below.
  auto config = std::make_shared<AppConfig>(*context->config);
  WindowEntry side = config->windows.front();
  side.label = "side";
  config->windows.push_back(side);
  context->config = config;
  auto started = Application::start(platform, std::move(context).value());
  ASSERT_TRUE(started.ok()) << started.error().describe();
  auto& app = *started.value();
  auto& main = static_cast<fake::FakeWindow&>(*app.windows().find("main"));
  main.clearScripts();

  constexpr std::uint64_t kCalls = 300;
  for (std::uint64_t i = 0; i < kCalls; ++i) {
    app.onPageMessage("main", "https://app.example/",
                      R"({"cmd":"host","__hostModule":"Window","message":{"cmd":"manage","data":{"label":"side","cmd":{"type":"innerSize"}}},"callback":)" +
                          std::to_string(2 * i) + R"(,"error":)" + std::to_string(2 * i + 1) + "}");
    // Question 150 is sent first and the window ends right after it. The loop last ran at 125, so
    // questions 126 to 150 have had no turn on the main thread yet. Up to 150 either outcome is
    // accepted; from 151 on it must be a refusal.
    if (i == kCalls / 2) {
      WindowEvent destroyed = window_event::Destroyed{};
      app.onWindowEvent("side", destroyed);
    }
    if (i % 25 == 0) platform.runPending();
  }
  platform.settle();

  std::map<std::uint64_t, int> answers;
  std::map<std::uint64_t, bool> resolved;
  for (const auto& script : main.scripts()) {
    const auto reply = fake::readReplyScript(script);
    if (!reply) continue;  // the page's window list losing "side"
    const std::uint64_t call = reply->callbackId / 2;
    ++answers[call];
    resolved[call] = reply->callbackId % 2 == 0;
    if (resolved[call]) {
      EXPECT_EQ(reply->value, (nlohmann::json{{"width", 1440}, {"height", 900}}));
    } else {
      EXPECT_EQ(reply->value, "webview not found: invalid label or it was closed");
    }
  }
  ASSERT_EQ(answers.size(), kCalls);
  for (const auto& [call, count] : answers) EXPECT_EQ(count, 1) << call;
  // Asked after the window had ended: never answered from it.
  for (std::uint64_t call = kCalls / 2 + 1; call < kCalls; ++call) EXPECT_FALSE(resolved[call]) << call;
  EXPECT_FALSE(app.windows().contains("side"));
}

TEST_F(BuiltInTest, QueriesForAWindowBeingDestroyedFailWithItsText) {
  // The window is still listed here, so it is found and the query itself fails. That text goes to
  // the page unchanged, not the "webview not found" given for a window that has ended.
  mainWindow().state().failure = "the window is being destroyed";
  const auto reply = callBuiltIn("Window", R"({"cmd":"manage","data":{"cmd":{"type":"innerSize"}}})");
  EXPECT_EQ(reply.callbackId, 2u);
  EXPECT_EQ(reply.value, "the window is being destroyed");
}

}  // namespace
}  // namespace qovin
