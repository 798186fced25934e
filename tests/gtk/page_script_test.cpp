// What the origin test around every script the host hands an engine does, in
// a real JavaScript engine (JavaScriptCore, the Linux engine's own): a script
// made for one origin runs in documents of that origin and in no other, and
// the scripts the host wraps still do their work inside it. No display needed.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <string>

#include "bridge/reply_script.h"
#include "window/page_script.h"

namespace qovin {
namespace {

class PageScriptTest : public ::testing::Test {
 protected:
  // One context for the whole program, never released (see relay_script_test.cpp).
  static void SetUpTestSuite() {
    if (context_ == nullptr) context_ = jsc_context_new();
  }

  // Runs `script` in a document whose location has `origin` and `href`;
  // returns what the body left in `ran` ("" when it did not run).
  static std::string runIn(const std::string& origin, const std::string& href, const PageScript& script) {
    const std::string setup =
        "var location = { origin: " + quoted(origin) + ", href: " + quoted(href) + " }; var ran = '';";
    evaluate(setup);
    evaluate(script.text());
    JSCValue* ran = jsc_context_evaluate(context_, "ran", -1);
    char* text = jsc_value_to_string(ran);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    g_object_unref(ran);
    return result;
  }

  static void evaluate(const std::string& source) {
    JSCValue* value = jsc_context_evaluate(context_, source.c_str(), static_cast<gssize>(source.size()));
    JSCException* exception = jsc_context_get_exception(context_);
    EXPECT_EQ(exception, nullptr) << (exception ? jsc_exception_get_message(exception) : "") << " in " << source;
    jsc_context_clear_exception(context_);
    g_object_unref(value);
  }

  static std::string quoted(const std::string& text) { return "'" + text + "'"; }

  static inline JSCContext* context_ = nullptr;
};

TEST_F(PageScriptTest, RunsOnlyInDocumentsOfItsOrigin) {
  const Url app = *Url::parse("https://app.example/");
  const auto body = [] { return std::string("ran = 'yes'"); };
  const struct {
    const char* what;
    PageScript script;
    const char* origin;  // of the document it is run against
    const char* href;
    bool runs;
  } cases[] = {
      {"the site's own document", PageScript::forSite(app, body()), "https://app.example", "https://app.example/c", true},
      {"another site", PageScript::forSite(app, body()), "https://other.example", "https://other.example/", false},
      {"another port", PageScript::forSite(app, body()), "https://app.example:8443", "https://app.example:8443/", false},
      {"an opaque document", PageScript::forSite(app, body()), "null", "about:blank", false},
      {"the posting document's site", PageScript::forDocumentAt("https://remote.example/p?q", body()),
       "https://remote.example", "https://remote.example/other", true},
      {"the application, for a remote poster", PageScript::forDocumentAt("https://remote.example/", body()),
       "https://app.example", "https://app.example/", false},
      // A document whose origin its address does not tell gets a script only
      // at that very address, even where location.origin looks like the
      // application's.
      {"a blob document", PageScript::forDocumentAt("blob:https://app.example/5e1f", body()), "https://app.example",
       "blob:https://app.example/5e1f", true},
      {"another blob document", PageScript::forDocumentAt("blob:https://app.example/5e1f", body()),
       "https://app.example", "blob:https://app.example/77aa", false},
      {"the application, for a blob poster", PageScript::forDocumentAt("blob:https://app.example/5e1f", body()),
       "https://app.example", "https://app.example/", false},
      {"about:blank", PageScript::forDocumentAt("about:blank", body()), "null", "about:blank", true},
      {"the application, for about:blank", PageScript::forDocumentAt("about:blank", body()), "https://app.example",
       "https://app.example/", false},
      // A document's address is never empty, nor anything but a URL.
      {"no address at all", PageScript::forDocumentAt("", body()), "https://app.example", "https://app.example/",
       false},
      {"not an address", PageScript::forDocumentAt("not a url", body()), "null", "about:blank", false},
      // The engine spells a host in its ASCII form.
      {"an international host", PageScript::forSite(*Url::parse("https://bücher.example/"), body()),
       "https://xn--bcher-kva.example", "https://xn--bcher-kva.example/", true},
      // Braces and quotes in the body's strings do not end the test early.
      {"a body with braces", PageScript::forSite(app, "ran = '}{\\\"}'"), "https://app.example", "https://app.example/",
       true},
      {"a body with braces, elsewhere", PageScript::forSite(app, "ran = '}{\\\"}'; ran = 'leaked'"),
       "https://other.example", "https://other.example/", false},
  };
  for (const auto& c : cases) {
    const std::string ran = runIn(c.origin, c.href, c.script);
    EXPECT_EQ(!ran.empty(), c.runs) << c.what << ": " << c.script.text();
    // Where the text runs is where the script says it runs.
    const bool said = (!c.script.origin().empty() && c.script.origin() == c.origin) ||
                      (!c.script.address().empty() && c.script.address() == c.href);
    EXPECT_EQ(said, c.runs) << c.what;
  }
}

TEST_F(PageScriptTest, AnAnswerInsideTheTestStillReachesItsCallback) {
  evaluate("var window = this; var received = null; window['_7'] = function (v) { received = v; };");
  const PageScript answer =
      PageScript::forDocumentAt("https://app.example/chat", buildReplyScript(7, nlohmann::ordered_json{{"a", 1}}));
  evaluate("var location = { origin: 'https://app.example', href: 'https://app.example/chat' };");
  evaluate(answer.text());
  JSCValue* received = jsc_context_evaluate(context_, "JSON.stringify(received)", -1);
  char* text = jsc_value_to_string(received);
  EXPECT_STREQ(text, R"({"a":1})");
  g_free(text);
  g_object_unref(received);
}

}  // namespace
}  // namespace qovin
