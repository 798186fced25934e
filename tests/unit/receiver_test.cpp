/*
 * Feeds raw message texts to the receiver through the fixture and reads back the scripts the fake
 * window was given: a console error for a text that cannot be decoded, otherwise a reply with a
 * callback id and a value. The id carries the outcome, since success uses the message's "callback"
 * number and refusal its "error" number. Access depends on two addresses, the one that posted the
 * text and the one the window shows when it is handled. The last tests create reply targets
 * directly and check threads, order and that a call is answered once, with the platform's queue
 * drained by hand where other threads answer.
 */
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake/spin_until.h"
#include "fake/bridge_fixture.h"

namespace qovin {
namespace {

class ReceiverTest : public fake::BridgeFixture {};

TEST_F(ReceiverTest, UndecodableTextsOnlyLogAConsoleError) {
  // The expected text is only a beginning, so a case can leave out the column or the parser's own
  // wording.
  struct Case {
    std::string text;
    std::string messageStart;
  };
  // Numbers fail in different ways: -1 is an integer with a value out of range, while
  // 18446744073709551616 is one past the largest u64, is read as floating point and so has the
  // wrong type. When several fields are missing, "cmd" is named first. The 100000 brackets must
  // end in the nesting error and not exhaust the stack.
  const Case cases[] = {
      {"not json", "JSON error: "},
      {"", "JSON error: "},
      {R"({"cmd":"greet","callback":1})", "JSON error: missing field `error` at line 1 column "},
      {R"({"callback":1,"error":2})", "JSON error: missing field `cmd` at line 1 column "},
      {R"({"cmd":"greet","error":2})", "JSON error: missing field `callback` at line 1 column "},
      {R"({})", "JSON error: missing field `cmd` at line 1 column "},
      {R"({"cmd":"a","cmd":"b","callback":1,"error":2})", "JSON error: duplicate field `cmd` at line 1 column "},
      {R"({"cmd":"a","callback":1,"error":2,"error":3})", "JSON error: duplicate field `error` at line 1 column "},
      {R"({"cmd":"a","__hostModule":"App","__hostModule":"App","callback":1,"error":2})",
       "JSON error: duplicate field `__hostModule` at line 1 column "},
      {R"({"cmd":5,"callback":1,"error":2})", "JSON error: invalid type: integer `5`, expected a string"},
      {R"({"cmd":"a","callback":-1,"error":2})", "JSON error: invalid value: integer `-1`, expected u64"},
      {R"({"cmd":"a","callback":1.5,"error":2})", "JSON error: invalid type: floating point `1.5`, expected u64"},
      {R"({"cmd":"a","callback":18446744073709551616,"error":2})", "JSON error: invalid type: floating point"},
      {R"({"cmd":"a","callback":"1","error":2})", "JSON error: invalid type: string \"1\", expected u64"},
      {R"({"cmd":"a","__hostModule":5,"callback":1,"error":2})", "JSON error: invalid type: integer `5`"},
      {R"(["cmd"])", "JSON error: invalid type: sequence"},
      {"{\"cmd\":\"a\",\n\"callback\":1}", "JSON error: missing field `error` at line 2 column "},
      {R"({"cmd":"a","callback":1,"error":2} x)", "JSON error: "},
      {"{\"cmd\":\"\xff\",\"callback\":1,\"error\":2}", "JSON error: "},
      {R"({"cmd":"\ud800","callback":1,"error":2})", "JSON error: "},
      {std::string(100000, '['), "JSON error: recursion limit exceeded at line 1 column "},
  };
  for (const auto& c : cases) {
    const auto scripts = send(c.text);
    // Must stop the test on failure, because front() on an empty vector is undefined. The text is
    // cut to 60 characters to keep the long bracket case out of the output.
    ASSERT_EQ(scripts.size(), 1u) << c.text.substr(0, 60);
    const auto message = fake::readConsoleError(scripts.front());
    ASSERT_TRUE(message) << scripts.front();
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(message->rfind(c.messageStart, 0), 0u) << *message;
    // The position is required in every case, including those whose expected beginning stops
    // before it.
    EXPECT_NE(message->find(" at line "), std::string::npos) << *message;
  }
  // One of the cases names a host module, so this also shows that decoding fails before any
  // routing.
  EXPECT_TRUE(builtInCalls_.empty());
}

TEST_F(ReceiverTest, LargestCallbackIdentifiersAreWrittenBackInDecimal) {
  // The command is unknown, so the answer goes to the "error" number, here 2^64 - 1. A trip
  // through a double would round it up to 2^64 and the page would not find its callback. Zero is
  // accepted as an id too.
  const auto reply =
      sendExpectingReply(R"({"cmd":"nope","callback":0,"error":18446744073709551615})");
  EXPECT_EQ(reply.callbackId, 18446744073709551615ull);
  EXPECT_EQ(reply.value, "command nope not found");
}

TEST_F(ReceiverTest, PluginCallsAreRefusedByName) {
  EXPECT_EQ(sendExpectingReply(R"({"cmd":"plugin:tools|run","callback":1,"error":2})").value,
            "plugin tools not found");
  // Both prefixes are removed, which leaves "x|y|z", and the name ends at the first bar. Without a
  // bar, as in the next call, all that remains is the name.
  EXPECT_EQ(sendExpectingReply(R"({"cmd":"plugin:plugin:x|y|z","callback":1,"error":2})").value,
            "plugin x not found");
  EXPECT_EQ(sendExpectingReply(R"({"cmd":"plugin:abc","callback":1,"error":2})").value, "plugin abc not found");
  // One pass removes each occurrence; what the removals join up stays.
  EXPECT_EQ(sendExpectingReply(R"({"cmd":"plugin:plugplugin:in:tools|run","callback":1,"error":2})").value,
            "plugin plugin:tools not found");
  // Linear in the length: a long run of prefixes is no slower than its size.
  std::string many;
  // Builds 1.4 million characters; once every prefix is removed only "x|y" is left.
  for (int i = 0; i < 200000; ++i) many += "plugin:";
  EXPECT_EQ(sendExpectingReply(R"({"cmd":")" + many + R"(x|y","callback":1,"error":2})").value, "plugin x not found");
}

TEST_F(ReceiverTest, HostModuleTakesTheBuiltInRouteWhateverTheCommand) {
  // The command looks like a plugin call, yet the module field decides the route, so no plugin
  // refusal comes back.
  const auto reply = sendExpectingReply(
      R"({"cmd":"plugin:x","__hostModule":"App","message":{"cmd":"getAppName"},"callback":1,"error":2})");
  EXPECT_EQ(reply.callbackId, 1u);
  ASSERT_EQ(builtInCalls_.size(), 1u);
  EXPECT_EQ(builtInCalls_[0].first, "App");
  // The handler gets the remaining fields only: "cmd", "__hostModule", "callback" and "error" have
  // been taken out.
  EXPECT_EQ(builtInCalls_[0].second, (nlohmann::json{{"message", {{"cmd", "getAppName"}}}}));
  // A null module is the same as none.
  EXPECT_EQ(sendExpectingReply(R"({"cmd":"greet","__hostModule":null,"name":"A","callback":1,"error":2})").value,
            "Hello, A! You've been greeted from C++!");
}

TEST_F(ReceiverTest, PageLoadSignalIsAcceptedFromAnyPageAndNeverAnswered) {
  // No rule covers this address, so an ordinary call from it would be refused.
  window().state().currentUrl = "https://elsewhere.example/";
  EXPECT_TRUE(send(R"({"cmd":"__initialized","url":"https://elsewhere.example/x","callback":1,"error":2})").empty());
  EXPECT_TRUE(send(R"({"cmd":"__initialized","url":5,"callback":1,"error":2})").empty());
  EXPECT_TRUE(send(R"({"cmd":"__initialized","callback":1,"error":2})").empty());
  // Of the three signals only the first has a string "url". A number or a missing field reports no
  // page load, and raises no error either.
  ASSERT_EQ(pageLoads_.size(), 1u);
  EXPECT_EQ(pageLoads_[0], (std::pair<std::string, std::string>{"main", "https://elsewhere.example/x"}));
}

TEST_F(ReceiverTest, OriginIsJudgedFromTheWindowsCurrentAddress) {
  struct Case {
    const char* currentUrl;
    bool local;
  };
  // Scheme, host and port must all match. Port 443 is the default for https and so equals no port,
  // and host names ignore case, while 8443 or plain http makes another origin. The host is
  // compared whole, so "app.example.evil.example" does not pass for beginning with the right name.
  // Addresses without a host, or that do not parse, are not local.
  const Case cases[] = {
      {"https://app.example/", true},
      {"https://app.example/other/path?q=1#f", true},
      {"https://app.example:443/", true},
      {"https://APP.example/", true},
      {"https://app.example:8443/", false},
      {"http://app.example/", false},
      {"https://evil.example/", false},
      {"https://app.example.evil.example/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    window().state().currentUrl = c.currentUrl;
    const auto reply = sendExpectingReply(R"({"cmd":"greet","name":"A","callback":1,"error":2})");
    if (c.local) {
      EXPECT_EQ(reply.callbackId, 1u) << c.currentUrl;
    } else {
      EXPECT_EQ(reply.callbackId, 2u) << c.currentUrl;
      // The refusal quotes the address exactly as the window holds it. Only the beginning is
      // compared, so the link that follows is not pinned.
      EXPECT_EQ(reply.value.get<std::string>().rfind(std::string("Scope not defined for window `main` and URL `") +
                                                         c.currentUrl + "`. See https://",
                                                     0),
                0u)
          << reply.value;
    }
  }
  // The message itself cannot claim an origin.
  window().state().currentUrl = "https://evil.example/";
  EXPECT_EQ(sendExpectingReply(R"({"cmd":"greet","name":"A","url":"https://app.example/","callback":1,"error":2})")
                .callbackId,
            2u);
}

TEST_F(ReceiverTest, BothThePostingDocumentAndTheCurrentOneMustBeLocal) {
  struct Case {
    const char* sender;
    const char* current;
    const char* namedInRefusal;  // null: answered through the success callback
  };
  // The sender is judged first: when both addresses are foreign, the refusal names the sender, and
  // the current address is named only if the sender was local. An empty sender counts as foreign.
  const Case cases[] = {
      {"https://app.example/a", "https://app.example/b", nullptr},
      // A foreign page posts, then moves the window to the local address
      // before its text is handled.
      {"https://evil.example/", "https://app.example/", "https://evil.example/"},
      // A local page's text handled after another site took over the window.
      {"https://app.example/", "https://evil.example/", "https://evil.example/"},
      {"", "https://app.example/", ""},
      {"https://evil.example/", "https://other.example/", "https://evil.example/"},
  };
  for (const auto& c : cases) {
    window().state().currentUrl = c.current;
    const auto scripts = sendFrom(c.sender, R"({"cmd":"greet","name":"A","callback":1,"error":2})");
    ASSERT_EQ(scripts.size(), 1u) << c.sender;
    const auto reply = fake::readReplyScript(scripts[0]);
    ASSERT_TRUE(reply);
    // Compares the pointer and not the text, because the case with an empty sender expects a
    // refusal that names an empty URL.
    if (c.namedInRefusal == nullptr) {
      EXPECT_EQ(reply->callbackId, 1u) << c.sender;
      continue;
    }
    EXPECT_EQ(reply->callbackId, 2u) << c.sender << " / " << c.current;
    EXPECT_EQ(reply->value.get<std::string>().rfind(
                  std::string("Scope not defined for window `main` and URL `") + c.namedInRefusal + "`. See ", 0),
              0u)
        << reply->value;
  }
}

TEST_F(ReceiverTest, APageLoadSignalStartsADocumentOncePerDocumentTheEngineCommitted) {
  // Any page may signal, local or not.
  window().commitDocument("https://elsewhere.example/");
  (void)send(R"({"cmd":"__initialized","url":"https://elsewhere.example/","callback":1,"error":2})");
  EXPECT_EQ(documentStarts_, (std::vector<std::string>{"main"}));
  // The same document again, with or without its fields: still one document.
  (void)send(R"({"cmd":"__initialized","callback":1,"error":2})");
  (void)send(R"({"cmd":"__initialized","url":"https://elsewhere.example/","callback":1,"error":2})");
  (void)send(R"({"cmd":"greet","name":"A","callback":1,"error":2})");
  // Three more messages, one of them an ordinary call, add no second start, because the engine has
  // committed no new document in between.
  EXPECT_EQ(documentStarts_, (std::vector<std::string>{"main"}));
  // A reload commits a new document, whose signal starts it.
  window().commitDocument();
  (void)send(R"({"cmd":"__initialized","callback":1,"error":2})");
  // This signal has no "url" and still starts the document, so a start does not depend on that
  // field as a page-load report does.
  EXPECT_EQ(documentStarts_, (std::vector<std::string>{"main", "main"}));
}

TEST_F(ReceiverTest, RemoteAccessRulesDecideForOtherOrigins) {
  // A rule holds an optional scheme, a domain, the window labels it applies to, the plugins it
  // allows and whether built-in operations are allowed. The window under test is "main", so the
  // third rule never grants it anything.
  remoteAccess_ = {
      RemoteAccessRule{"https", "partner.example", {"main"}, {"tools"}, false},
      RemoteAccessRule{std::nullopt, "open.example", {"main"}, {}, true},
      RemoteAccessRule{std::nullopt, "other-window.example", {"settings"}, {}, true},
  };
  // The rules are set before this call so that the receiver built here judges by them.
  rebuildReceiver();
  const std::string docs = ". See https://";
  struct Case {
    const char* url;
    const char* message;
    std::uint64_t expectedId;
    std::string textStart;  // empty: success
  };
  // The texts separate three outcomes that share the error id. "Scope not defined" means that no
  // rule matched, and "Not allowed by the scope" that a rule matched but does not grant this call.
  // "plugin tools not found" means the call passed the check and failed only at the lookup.
  const Case cases[] = {
      // A rule applies: own commands are allowed.
      {"https://partner.example/", R"({"cmd":"greet","name":"A","callback":1,"error":2})", 1, ""},
      // Built-ins need the rule's flag.
      {"https://partner.example/", R"({"cmd":"x","__hostModule":"App","callback":1,"error":2})", 2,
       "Not allowed by the scope"},
      {"https://open.example/", R"({"cmd":"x","__hostModule":"App","callback":1,"error":2})", 1, ""},
      // Plugins need to be listed; a listed one still does not exist here.
      {"https://partner.example/", R"({"cmd":"plugin:tools|run","callback":1,"error":2})", 2,
       "plugin tools not found"},
      {"https://partner.example/", R"({"cmd":"plugin:other","callback":1,"error":2})", 2,
       "Not allowed by the scope"},
      // The scheme, when given, must match.
      {"http://partner.example/", R"({"cmd":"greet","name":"A","callback":1,"error":2})", 2,
       "Scope not defined for URL `http://partner.example/`" + docs},
      // Some rule matched the window (though not this domain): the URL is named.
      {"https://other-window.example/", R"({"cmd":"greet","name":"A","callback":1,"error":2})", 2,
       "Scope not defined for URL `https://other-window.example/`" + docs},
      // An IP address matches no rule.
      {"https://127.0.0.1/", R"({"cmd":"greet","name":"A","callback":1,"error":2})", 2,
       "Scope not defined for URL `https://127.0.0.1/`" + docs},
  };
  for (const auto& c : cases) {
    window().state().currentUrl = c.url;
    const auto reply = sendExpectingReply(c.message);
    EXPECT_EQ(reply.callbackId, c.expectedId) << c.url << " " << c.message;
    // Cases that expect success leave the text empty, so only their callback id is checked.
    if (!c.textStart.empty()) {
      EXPECT_EQ(reply.value.get<std::string>().rfind(c.textStart, 0), 0u) << reply.value;
    }
  }
  // A call judged by two documents gets only what both rules allow.
  window().state().currentUrl = kBase;
  // The window shows a local page, but the posting page's rule lacks the flag for built-ins, and
  // that alone refuses the call.
  auto scripts = sendFrom("https://partner.example/", R"({"cmd":"x","__hostModule":"App","callback":1,"error":2})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(fake::readReplyScript(scripts[0])->value, "Not allowed by the scope");
  window().state().currentUrl = "https://partner.example/";
  // The other way round: the sender's rule has the flag and the rule of the page now shown does
  // not.
  scripts = sendFrom("https://open.example/", R"({"cmd":"x","__hostModule":"App","callback":1,"error":2})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(fake::readReplyScript(scripts[0])->value, "Not allowed by the scope");
  window().state().currentUrl = "https://open.example/";
  // A local sender adds no limit of its own, and open.example has the flag, so this pair passes.
  scripts = sendFrom(kBase, R"({"cmd":"x","__hostModule":"App","callback":1,"error":2})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(fake::readReplyScript(scripts[0])->callbackId, 1u);
}

TEST_F(ReceiverTest, ADomainRuleForAnotherWindowNamesTheWindow) {
  // The domain matches, but only for "settings", and no rule is for "main". The refusal then names
  // the window without the URL, unlike the wordings used when no rule exists at all or when some
  // rule covers the window.
  remoteAccess_ = {RemoteAccessRule{std::nullopt, "other-window.example", {"settings"}, {}, true}};
  rebuildReceiver();
  window().state().currentUrl = "https://other-window.example/";
  const auto reply = sendExpectingReply(R"({"cmd":"greet","name":"A","callback":1,"error":2})");
  EXPECT_EQ(reply.value.get<std::string>().rfind("Scope not defined for window `main`. See https://", 0), 0u)
      << reply.value;
}

TEST_F(ReceiverTest, RepliesFromOtherThreadsRunOnTheMainThreadInOrder) {
  std::vector<ReplyTarget> targets;
  // The calls get the success ids 1, 3 and 5 and the error ids 2, 4 and 6, so an odd id in a reply
  // shows that it was resolved.
  for (std::uint64_t i = 0; i < 3; ++i) targets.emplace_back(table_, "main", i * 2 + 1, i * 2 + 2, postedByShownDocument());
  window().clearScripts();
  std::thread worker([&] {
    // Resolving consumes the target, hence the move. Reading the id in the argument is fine,
    // because std::move is only a cast and arguments are evaluated before the function body runs.
    for (auto& target : targets) std::move(target).resolve(target.callbackId());
  });
  // Joining first gives the next check its meaning: all three answers have been given by then, and
  // still no script has run.
  worker.join();
  EXPECT_TRUE(window().scripts().empty());  // nothing ran off the main thread
  platform_.runPending();
  ASSERT_EQ(window().scripts().size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fake::readReplyScript(window().scripts()[i])->callbackId, i * 2 + 1);
  }
}

TEST_F(ReceiverTest, TargetsAnsweredOnManyThreadsWhileTheMainThreadDrainsArriveOnceInEachThreadsOrder) {
  // Each thread resolves, rejects or drops its own targets while the main
  // thread runs the replies: every call gets one answer, on the page's
  // main thread, in the order its thread gave them.
  constexpr std::uint64_t kThreads = 4;
  constexpr std::uint64_t kPerThread = 150;
  std::vector<std::vector<ReplyTarget>> targets(kThreads);
  for (std::uint64_t t = 0; t < kThreads; ++t) {
    for (std::uint64_t i = 0; i < kPerThread; ++i) {
      // Numbers the calls across all threads so that a reply's id leads back to its origin. Thread
      // 1 with i = 2 is call 152 and gets the ids 304 and 305.
      const std::uint64_t call = t * kPerThread + i;
      targets[t].emplace_back(table_, "main", 2 * call, 2 * call + 1, postedByShownDocument());
    }
  }
  window().clearScripts();
  // The extra count is for the main thread, which waits too, so that draining and answering begin
  // together.
  std::latch start(kThreads + 1);
  std::atomic<std::uint64_t> finished{0};
  std::vector<std::thread> workers;
  for (std::uint64_t t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, since the loop variable changes while the workers
    // run.
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::uint64_t i = 0; i < kPerThread; ++i) {
        // Moving the target into a local ties its lifetime to this iteration, so one that is
        // neither resolved nor rejected is destroyed here and not when the vectors go.
        ReplyTarget target = std::move(targets[t][i]);
        if (i % 3 == 0) std::move(target).resolve(i);
        if (i % 3 == 1) std::move(target).reject(i);
        // i % 3 == 2: dropped unanswered at the end of this iteration
      }
      // Counted after the thread's last target is destroyed, so a full count means that every
      // answer has been given.
      ++finished;
    });
  }
  start.arrive_and_wait();
  fake::spinUntil([&] { return finished == kThreads; }, [&] { platform_.runPending(); },
                  "the worker threads did not finish");
  for (auto& worker : workers) worker.join();
  // A last answer may have been queued after the final drain in the loop above, so the queue is
  // emptied once more.
  platform_.runPending();

  std::vector<std::uint64_t> lastSeen(kThreads, 0);
  std::vector<std::uint64_t> count(kThreads, 0);
  for (const auto& script : window().scripts()) {
    const auto reply = fake::readReplyScript(script);
    ASSERT_TRUE(reply) << script;
    // Reverses the numbering: id 305 gives call 152, hence thread 1 and i = 2. Integer division
    // maps both ids of a call to the same number.
    const std::uint64_t call = reply->callbackId / 2;
    const std::uint64_t t = call / kPerThread;
    const std::uint64_t i = call % kPerThread;
    ASSERT_LT(t, kThreads);
    // Even ids are success ids. Rejected and dropped targets both answer through the odd error id.
    EXPECT_EQ(reply->callbackId % 2, i % 3 == 0 ? 0u : 1u) << script;
    // Call 0 is a real number, so lastSeen cannot mark "nothing yet" and the count does. Requiring
    // a strict increase catches repeats as well as wrong order; replies of different threads may
    // interleave freely.
    if (count[t] > 0) {
      EXPECT_GT(call, lastSeen[t]) << "out of order: " << script;
    }
    lastSeen[t] = call;
    ++count[t];
  }
  // With strictly rising numbers from a range of 150, a count of 150 leaves no call missing or
  // answered twice.
  for (std::uint64_t t = 0; t < kThreads; ++t) EXPECT_EQ(count[t], kPerThread) << "thread " << t;
}

TEST_F(ReceiverTest, ATargetAnswersOnceAndADroppedOneStillAnswers) {
  window().clearScripts();
  {
    ReplyTarget target(table_, "main", 1, 2, postedByShownDocument());
    // The source of the move must stay silent when it is destroyed; otherwise the block would
    // leave an extra reply and the count below would be 3.
    ReplyTarget moved(std::move(target));
    std::move(moved).resolve("first");
    std::move(moved).reject("second");  // already consumed: ignored
  }
  { ReplyTarget forgotten(table_, "main", 3, 4, postedByShownDocument()); }
  // One script comes from the resolved target and one from the dropped one. The queue is not
  // drained here, since answers given on the main thread run at once.
  ASSERT_EQ(window().scripts().size(), 2u);
  EXPECT_EQ(fake::readReplyScript(window().scripts()[0])->value, "first");
  EXPECT_EQ(fake::readReplyScript(window().scripts()[1])->callbackId, 4u);
}

TEST_F(ReceiverTest, RepliesForAWindowThatIsGoneAreDropped) {
  ReplyTarget target(table_, "main", 1, 2, postedByShownDocument());
  // Keeps hold of the removed window, so its scripts can still be read after the table no longer
  // knows it.
  auto removed = table_->remove("main");
  std::move(target).resolve("late");
  EXPECT_TRUE(static_cast<fake::FakeWindow&>(*removed).scripts().empty());
}

}  // namespace
}  // namespace qovin
