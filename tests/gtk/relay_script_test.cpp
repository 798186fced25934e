// The relay script (kRelayScript) in a plain JavaScriptCore context, with
// stand-ins for the document and WebKit's message handlers, and what it posts
// read back the way the host reads it: the text the core gets for a text the
// page sent. No display needed.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/reply_script.h"
#include "bridge/script_sources.h"
#include "window/gtk/gobject_holder.h"
#include "window/gtk/relayed_text.h"
#include "window/gtk/web_view_scripts.h"

namespace qovin::gtk {
namespace {

// Just enough of a document for the relay: listeners by event type, and
// every value posted to the text handler kept in `posted`.
constexpr const char* kStandIns = R"JS(
var posted = [];
var listeners = {};
var location = { href: 'https://localhost/app' };
function CustomEvent(type, init) {
  this.type = type;
  this.detail = init ? init.detail : null;
  this.defaultPrevented = false;
}
CustomEvent.prototype.preventDefault = function () { this.defaultPrevented = true; };
// Adding the same listener twice adds it once, as the DOM does.
function addListener(type, listener) {
  var list = (listeners[type] = listeners[type] || []);
  if (list.indexOf(listener) < 0) list.push(listener);
}
var document = {
  addEventListener: addListener,
  dispatchEvent: function (event) {
    (listeners[event.type] || []).slice().forEach(function (listener) { listener(event); });
    return !event.defaultPrevented;
  },
};
// document.open(): every listener of the document and the window goes, of
// both worlds; observers of the document's children hear of it.
var observers = [];
function MutationObserver(callback) { this.callback = callback; }
MutationObserver.prototype.observe = function (target, options) {
  if (target === document && options && options.childList) observers.push(this.callback);
};
function openDocument() { listeners = {}; }
function noticeReplacement() { observers.forEach(function (callback) { callback([]); }); }
var timers = [];
function setTimeout(callback) { timers.push(callback); }
function runTimers() {
  var due = timers;
  timers = [];
  due.forEach(function (callback) { callback(); });
}
// The host's answer to the next text, as the engine's reply settles the
// relay's promise with it; `answers` keeps what the relay hands on.
var nextAnswer;
var answers = [];
var window = { addEventListener: addListener, webkit: { messageHandlers: {
  qovinText: { postMessage: function (value) { posted.push(value); return Promise.resolve(nextAnswer); } },
  qovinClose: { postMessage: function () {} },
  qovinLink: { postMessage: function (value) { links.push(value); } },
} } };
var links = [];
// An element chain for clicks: each node knows its parent (in the composed
// tree: `inShadowRoot` puts it in a shadow root of its parent, where its
// parentElement is null) and the selectors it matches, as the DOM's do.
function element(tag, parent, href, inShadowRoot) {
  return {
    parentElement: inShadowRoot ? null : parent,
    composedParent: parent,
    href: href,
    matches: function (selectors) {
      return href !== undefined && selectors.split(', ').indexOf(tag + '[href]') >= 0;
    },
  };
}
// A click on `target`: `how` is 'user' (a trusted click the page lets go
// ahead), 'script' (a.click() and the like) or 'prevented' (the page's own
// listener, which runs after the host's, cancels it). What the relay
// reports once the click's dispatch is over.
function click(target, how) {
  links = [];
  var event = {
    target: target,
    isTrusted: how !== 'script',
    defaultPrevented: false,
    composedPath: function () {
      var path = [];
      for (var node = target; node; node = node.composedParent) path.push(node);
      return path;
    },
  };
  (listeners.click || []).forEach(function (listener) { listener(event); });
  if (how === 'prevented') event.defaultPrevented = true;
  runTimers();
  return JSON.stringify(links);
}
function hearAnswers(event) { answers.push(event.detail); }
document.addEventListener('__qovin_answer__', hearAnswers);
// The page's world: the page-side post function, and what the host's
// answers do there.
var console = { warn: function (text) { warnings.push(String(text)); } };
var warnings = [];
var calls = [];
function callback(id) {
  window['_' + id] = function (value) { calls.push(JSON.stringify(value)); };
}
function outcome() {
  var seen = JSON.stringify({ calls: calls, warnings: warnings });
  calls = [];
  warnings = [];
  return seen;
}
function answerEvent(text) {
  document.dispatchEvent(new CustomEvent('__qovin_answer__', { detail: text }));
}
function send(text) {
  posted = [];
  document.dispatchEvent(new CustomEvent('__qovin_text__', { detail: text, cancelable: true }));
  return posted[0];
}
)JS";

class RelayScriptTest : public ::testing::Test {
 protected:
  // One context for the whole program, never released: the engine is built
  // without RTTI, and tearing its VM down runs through this program's own
  // std::shared_ptr code, whose sanitizer build then checks the engine's
  // objects against type information they do not have.
  static void SetUpTestSuite() {
    if (context_ != nullptr) return;
    context_ = jsc_context_new();
    evaluate(kStandIns);
    evaluate(kRelayScript);
    evaluate("var pagePost = " + std::string(script_sources::kWebkitPostScript) + ";");
  }

  static GObjectHolder<JSCValue> evaluate(const std::string& source) {
    auto value = GObjectHolder<JSCValue>::adopt(jsc_context_evaluate(context_, source.c_str(), -1));
    JSCException* exception = jsc_context_get_exception(context_);
    EXPECT_EQ(exception, nullptr) << (exception ? jsc_exception_get_message(exception) : "") << " in " << source;
    jsc_context_clear_exception(context_);
    return value;
  }

  // What the host reads for the page text `literal` (a JavaScript string
  // literal, so that it can hold any code unit).
  std::optional<RelayedText> relay(const std::string& literal) {
    return readRelayedText(evaluate("send(" + literal + ")").get());
  }

  static inline JSCContext* context_ = nullptr;
};

TEST_F(RelayScriptTest, TextsArriveWholeAsUtf8WithLoneSurrogatesReplaced) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    const char* literal;
    std::string expected;
  } cases[] = {
      {R"('{"cmd":"greet","callback":1,"error":2,"name":"Ann"}')", R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})"},
      {R"('QOVIN\u667a\u80fd')", "QOVIN\xE6\x99\xBA\xE8\x83\xBD"},
      {R"('a\ud83d\ude00b')", "a\xF0\x9F\x98\x80" "b"},
      // A lone surrogate has no UTF-8 form; the engine's conversion would
      // end the text right before it.
      {R"('{"name":"a\ud800b"}')", "{\"name\":\"a" + replacement + "b\"}"},
      {R"('a\udc00b')", "a" + replacement + "b"},
      {R"('a\udc00\ud800b')", "a" + replacement + replacement + "b"},
      {R"('a\ud800')", "a" + replacement},
      {R"('\ud83d\ud83d\ude00')", replacement + "\xF0\x9F\x98\x80"},
      {R"('')", ""},
  };
  for (const auto& c : cases) {
    const auto relayed = relay(c.literal);
    ASSERT_TRUE(relayed.has_value()) << c.literal;
    EXPECT_EQ(relayed->text, c.expected) << c.literal;
    EXPECT_EQ(relayed->documentUrl, "https://localhost/app") << c.literal;
  }
}

TEST_F(RelayScriptTest, OnlyTheRelaysOwnFormIsRead) {
  for (const char* posted : {"'text'", "['https://localhost/app']", "['https://localhost/app', 7]", "[1, 'text']"}) {
    EXPECT_FALSE(readRelayedText(evaluate(posted).get()).has_value()) << posted;
  }
  const auto relayed = readRelayedText(evaluate("['https://localhost/app', 'text']").get());
  ASSERT_TRUE(relayed.has_value());
  EXPECT_EQ(relayed->text, "text");
  // The web view layer's mouse texts end in the relay: nothing is posted.
  for (const char* layerText : {"'__WEBVIEW_MOUSE_MOVE__'", "'__WEBVIEW_LEFT_MOUSE_DOWN__'"}) {
    EXPECT_FALSE(relay(layerText).has_value()) << layerText;
  }
}

TEST_F(RelayScriptTest, ClicksOnMailAndPhoneLinksAreReportedWithTheDocument) {
  struct Case {
    const char* target;  // built from element(tag, parent, href)
    const char* reported;
  };
  const Case cases[] = {
      {"element('a', null, 'mailto:ann@example.com'), 'user'", R"([["https://localhost/app","mailto:ann@example.com"]])"},
      {"element('area', null, 'tel:5550100'), 'user'", R"([["https://localhost/app","tel:5550100"]])"},
      // A link inside a shadow root: not its parentElement, but on the path.
      {"element('span', element('a', element('div', null, undefined), 'tel:2', true), undefined, true), 'user'",
       R"([["https://localhost/app","tel:2"]])"},
      // Only the user's own clicks, and only those the page let go ahead.
      {"element('a', null, 'mailto:ann@example.com'), 'script'", "[]"},
      {"element('a', null, 'mailto:ann@example.com'), 'prevented'", "[]"},
      {"element('a', null, 'TEL:5550100'), 'user'", R"([["https://localhost/app","TEL:5550100"]])"},
      // The click lands on something inside the link.
      {"element('span', element('a', null, 'tel:1'), undefined), 'user'", R"([["https://localhost/app","tel:1"]])"},
      // Web links and clicks outside any link are not the host's business;
      // the walk stops at the first link.
      {"element('a', null, 'https://example.com/'), 'user'", "[]"},
      {"element('div', null, undefined), 'user'", "[]"},
      {"element('a', element('a', null, 'mailto:outer@example.com'), 'https://inner.example/'), 'user'", "[]"},
  };
  for (const auto& c : cases) {
    const auto posted = evaluate(std::string("click(") + c.target + ")");
    EXPECT_EQ(takeGString(jsc_value_to_string(posted.get())), c.reported) << c.target;
  }
}

TEST_F(RelayScriptTest, OnlyTextAnswersAreHandedOnToThePage) {
  const struct {
    const char* answer;  // what the engine's reply settles with
    const char* handedOn;
  } cases[] = {
      {R"('7 "Hello"')", R"(["7 \"Hello\""])"},
      // The engine's own reply to a text that was no call.
      {"undefined", "[]"},
      {"null", "[]"},
      {"7", "[]"},
      {"Promise.reject(new Error('gone'))", "[]"},
  };
  for (const auto& c : cases) {
    evaluate(std::string("answers = []; nextAnswer = ") + c.answer + "; send('text');");
    EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("JSON.stringify(answers)").get())), c.handedOn) << c.answer;
  }
}

// The page's world does with an answer text exactly what the host's reply
// script does with the same answer: the same callback calls with the same
// values, or the same warning.
TEST_F(RelayScriptTest, AnAnswerTextDoesWhatTheReplyScriptDoes) {
  std::string items = "1";
  while (items.size() < 12000) items += ",1";
  const std::string bigObject = R"({"items":[)" + items + R"(],"name":"it's \\ \u2028"})";
  const struct {
    std::uint64_t id;
    std::string json;
    bool hasCallback;
  } cases[] = {
      {7, R"("Hello, Ann! You've been greeted from C++!")", true},
      {7, R"({"width":1440,"height":900,"nested":[null,true,-0.5,1e300]})", true},
      {7, R"("QOVIN\u667a\u80fd \u2028 '\"\\ </script>")", true},
      {4294967295, "null", true},
      // Long enough for the reply script's JSON.parse form.
      {18446744073709551615u, bigObject, true},
      {42, R"("late")", false},
      {18446744073709551615u, "[1,2]", false},
  };
  for (const auto& c : cases) {
    const std::string id = std::to_string(c.id);
    const std::string setUp = c.hasCallback ? "callback('" + id + "');" : "delete window['_" + id + "'];";
    evaluate("outcome()");
    evaluate(setUp);
    evaluate(buildReplyScriptFromText(c.id, c.json));
    const std::string byScript = takeGString(jsc_value_to_string(evaluate("outcome()").get()));
    evaluate(setUp);
    evaluate("answerEvent(" + nlohmann::json(buildAnswerText(c.id, nlohmann::ordered_json::parse(c.json))).dump() + ")");
    const std::string byAnswer = takeGString(jsc_value_to_string(evaluate("outcome()").get()));
    EXPECT_EQ(byAnswer, byScript) << c.json;
    EXPECT_NE(byScript, R"({"calls":[],"warnings":[]})") << c.json;
  }
}

TEST_F(RelayScriptTest, APagesTextComesBackToItsCallback) {
  // Page world -> the relay -> the engine's reply -> the page's callback.
  evaluate("outcome()");
  evaluate(R"(callback('9'); nextAnswer = '9 {"answer":[1,"two"]}'; pagePost('{"cmd":"greet"}');)");
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("outcome()").get())),
            R"({"calls":["{\"answer\":[1,\"two\"]}"],"warnings":[]})");
  // Events the page made up itself in another form are ignored.
  evaluate("callback('9'); answerEvent(9); answerEvent('9'); answerEvent(' 9'); answerEvent('9 {');");
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("outcome()").get())), R"({"calls":[],"warnings":[]})");
}

// document.open() erases every listener of both worlds; a call the page
// makes before the engine tells the observers waits, and then goes out and
// is answered as before. So do the texts and clicks after it.
TEST_F(RelayScriptTest, TheBridgeKeepsWorkingAfterThePageReplacesItsDocument) {
  evaluate("outcome(); openDocument();");
  evaluate(R"(callback('9'); nextAnswer = '9 1'; pagePost('{"cmd":"greet"}');)");
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("outcome()").get())), R"({"calls":[],"warnings":[]})");
  evaluate("noticeReplacement(); document.addEventListener('__qovin_answer__', hearAnswers);");
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("outcome()").get())),
            R"({"calls":["1"],"warnings":[]})");
  evaluate(R"(callback('9'); nextAnswer = '9 2'; pagePost('{"cmd":"greet"}');)");
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("outcome()").get())),
            R"({"calls":["2"],"warnings":[]})");
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("click(element('a', null, 'tel:3'), 'user')").get())),
            R"([["https://localhost/app","tel:3"]])");
}

// The document's children change without document.open() (a page that swaps
// its root element, twice): nothing was erased, so nothing may be there
// twice: one call is one text to the host and one answer to the page.
TEST_F(RelayScriptTest, ChangesOfTheDocumentsChildrenAddNothingTwice) {
  evaluate("outcome(); noticeReplacement(); noticeReplacement();");
  evaluate(R"(posted = []; callback('9'); nextAnswer = '9 1'; pagePost('{"cmd":"greet"}');)");
  EXPECT_EQ(jsc_value_to_int32(evaluate("posted.length").get()), 1);
  EXPECT_EQ(takeGString(jsc_value_to_string(evaluate("outcome()").get())), R"({"calls":["1"],"warnings":[]})");
}

}  // namespace
}  // namespace qovin::gtk
