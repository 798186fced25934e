/*
 * Checks the scripts a window gets as plain text, without running them. The full list is one layer
 * script that depends on the engine, followed by three bridge scripts, and the tests rely on that
 * order when they pick a script by index. Tests of the bridge scripts build their options through
 * one helper and then search for exact fragments, so even a change of spacing inside a script can
 * fail them. The last test starts an application on a fake platform and compares what its window
 * received with a list built separately.
 */
#include "bridge/page_scripts.h"

#include <gtest/gtest.h>

#include "app/build_app_context.h"
#include "app/application.h"
#include "fake/fake_platform.h"

namespace qovin {
namespace {

// What the page runs is covered in Chromium (tests/page); these tests pin
// what the builder decides: order, form and how values are filled in.

PageScriptOptions options(std::vector<std::string> labels, std::string current) {
  // The two names are fixed and different, so a test can tell which one landed where; the second
  // is the delivery function's.
  return PageScriptOptions{EventPageNames{"11111111-2222-4333-8444-555555555555", "aaaaaaaa-bbbb-4ccc-9ddd-eeeeeeeeeeee"},
                           std::move(labels), std::move(current), FreezePrototype::Off};
}

TEST(PageScripts, EveryPlaceholderIsFilledInBothForms) {
  for (const NativePost kind : {NativePost::WebView2, NativePost::WebKitGtk}) {
    PageScriptOptions withFlag = options({"main"}, "main");
    withFlag.freezePrototype = FreezePrototype::On;
    const auto scripts = pageInitializationScripts(kind, withFlag);
    // Stops the test here on a wrong count, because the checks below index up to 3.
    ASSERT_EQ(scripts.size(), 4u);
    // Searching for the shared prefix also catches a placeholder that is added later and left
    // unfilled.
    for (const auto& script : scripts) EXPECT_EQ(script.find("__QOVIN_"), std::string::npos) << script;
    EXPECT_EQ(scripts[0], webViewLayerScript(kind));
    EXPECT_EQ(std::vector<std::string>(scripts.begin() + 1, scripts.end()), bridgeInitializationScripts(withFlag));
    EXPECT_NE(scripts[3].find("if (true)"), std::string::npos);
  }
}

TEST(PageScripts, WebViewLayerPostsThroughTheEnginesOwnCall) {
  const std::string webView2 = webViewLayerScript(NativePost::WebView2);
  const std::string webKit = webViewLayerScript(NativePost::WebKitGtk);
  EXPECT_NE(webView2.find("window.chrome.webview.postMessage(text);"), std::string::npos);
  EXPECT_EQ(webKit.find("chrome.webview"), std::string::npos);
  // On WebKitGTK the engine's handler lives only in the host's own script
  // world; the page's world reaches it through events on its document.
  EXPECT_NE(webKit.find("new CustomEvent('__qovin_text__', { detail: text, cancelable: true })"), std::string::npos);
  EXPECT_EQ(webKit.find("messageHandlers"), std::string::npos);
}

TEST(PageScripts, MetadataListsTheWindowsAndAddsItsOwnLabelOnce) {
  struct Case {
    std::vector<std::string> existing;
    std::string current;
    std::string expected;
  };
  // The current label is appended only when it is missing: {"main"} with "second" gives two
  // entries, while {"main","tools"} with "tools" stays as it is.
  const Case cases[] = {
      {{}, "main", R"(["main"])"},
      {{"main"}, "main", R"(["main"])"},
      {{"main", "tools"}, "tools", R"(["main","tools"])"},
      {{"main"}, "second", R"(["main","second"])"},
  };
  for (const auto& c : cases) {
    const std::string metadata = bridgeInitializationScripts(options(c.existing, c.current))[1];
    EXPECT_NE(metadata.find("var labels = " + c.expected + ";"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("__currentWindow: { label: \"" + c.current + "\" }"), std::string::npos) << metadata;
  }
}

TEST(PageScripts, ValuesAreWrittenAsJsonStringsAndNeverFilledTwice) {
  // Labels and names never hold such characters in this program; the
  // builder must not rely on that.
  PageScriptOptions hostile = options({}, "a\"b\\c__QOVIN_CURRENT_LABEL__");
  hostile.eventNames.deliveryFunction = "x'];alert(1);//";
  const auto scripts = bridgeInitializationScripts(hostile);
  // The quote and the backslash each gain a backslash, while the placeholder inside the label
  // survives. Filling placeholders one after another over the whole text would replace it with the
  // label again.
  EXPECT_NE(scripts[1].find(R"(label: "a\"b\\c__QOVIN_CURRENT_LABEL__" })"), std::string::npos) << scripts[1];
  EXPECT_NE(scripts[2].find(R"(defineFixed("x'];alert(1);//", function)"), std::string::npos);
  EXPECT_NE(scripts[2].find(R"(window["11111111-2222-4333-8444-555555555555"])"), std::string::npos);
  EXPECT_NE(scripts[2].find("if (false)"), std::string::npos);
}

TEST(PageScripts, OpenWindowInstallsThemForTheBackendsEngine) {
  for (const NativePost kind : {NativePost::WebView2, NativePost::WebKitGtk}) {
    fake::FakePlatform platform;
    platform.nativePostKind = kind;
    auto context = buildAppContext("https://app.example/");
    ASSERT_TRUE(context.ok());
    auto app = Application::start(platform, std::move(context).value());
    ASSERT_TRUE(app.ok()) << app.error().describe();
    ASSERT_EQ(platform.createdWindows.size(), 1u);
    // The event names must come from the running application. The label list is empty because this
    // is the first window; the builder adds "main" itself.
    PageScriptOptions expected{app.value()->eventPageNames(), {}, "main", FreezePrototype::Off};
    EXPECT_EQ(platform.createdWindows[0].initializationScripts, pageInitializationScripts(kind, expected));
  }
}

}  // namespace
}  // namespace qovin
