// qovin-headless: the real core with in-memory windows, driven by JSON lines.
// Lets browser tests and scripts exercise the bridge without a window system.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "app/build_app_context.h"
#include "app/application.h"
#include "app/content_url.h"
#include "window/engine_recovery.h"
#include "headless/headless_platform.h"

namespace {

// Runs the host core in one of two ways. With --host-page or --print-scripts it prints one thing
// and exits; otherwise a reader thread takes lines from standard input and posts them to the
// platform's main-thread queue, where handleLine turns them into a query answer, a page message or
// a window event. Answers leave through one LineWriter, shared with the platform and its windows.
// Start-up failures go to standard error, so standard output stays readable as JSON lines.
constexpr const char* kHelp = R"(usage: qovin-headless [--content-url URL] [--print-scripts]
       qovin-headless [--content-url URL] --host-page REASON LOCALE RETRY-SECONDS

Runs the host core with in-memory windows configured as the product's
(one window "main", the product's content URL unless --content-url is given).
Input and output are JSON objects, one per line.

  --print-scripts   prints {"scripts": [...]}: the scripts window "main"
                    installs into each of its documents, in order (the web
                    view layer's first, in its WebView2 form), then exits.
                    The event channel's two page names in them are drawn anew
                    on every run; a page that talks to a running host takes
                    its scripts from that host ("query" below).
  --host-page       prints the host's own page (HTML) for REASON (unreachable,
                    other-site, ended, not-started), in the language of
                    LOCALE (a locale name: zh-CN, en-US, ...), retrying by
                    itself after RETRY-SECONDS (0: no retry), with the
                    detail "detail of the failure", then exits.

Input:
  {"window": "main", "query": "scripts"}
      answers {"window": "main", "scripts": [...]}, the list --print-scripts
      prints, as this run installs it.
  {"window": "main", "url": "<current URL>", "sender": "<URL>", "document": N, "text": "<text the page posted>"}
      delivers a page text; the window shows <current URL> from now on
      ("url" is optional). "sender", also optional, is the address of the
      document that posted the text; without it, the current URL.
      "document", also optional, is the engine's number of the document the
      window shows (it counts the documents the view has committed; the
      window starts at 1). The host counts a page-load signal only from a
      document it has not counted one from.
  {"window": "main", "event": "<name>", ...} raises a window event:
      "resized" with "width", "height"; "moved" with "x", "y";
      "close-requested"; "focused" with "focused" (true or false);
      "scale-factor-changed" with "scaleFactor", "width", "height";
      "theme-changed" with "theme" ("light" or "dark");
      "file-drop" with "kind" ("hovered", "dropped" or "cancelled") and "paths";
      "destroyed".
Output:
  {"window": "main", "script": "<script>"}   every script run in that page, in order
  {"window": "main", "scripts": [...]}       the answer to a "scripts" query
  {"window": "main", "closed": true|false}   the outcome of a close request
  {"open": {"path": "<link>", "with": <program or null>}}   a link handed to the system
  {"exit": <status>}                          the program would exit
  {"error": "<text>"}                         an input line that could not be used

Asynchronous operations are answered as they finish. When the input ends,
pending work is finished and the program exits with status 0.
)";

using qovin::headless::HeadlessWindow;
using qovin::headless::LineWriter;
using nlohmann::json;
namespace we = qovin::window_event;

// Builds the event from the "event" field. An absent field takes its default, so {"event":
// "focused"} means focus gained, while a field of the wrong type throws a json exception that
// handleLine catches. The result is empty for an unknown name or an unknown "kind" of file drop. A
// CloseRequested keeps a pointer to the signal, which must therefore outlive the event.
std::optional<qovin::WindowEvent> windowEventFrom(const json& line, qovin::KeepOpenSignal& signal) {
  const std::string name = line.value("event", "");
  if (name == "resized") return we::Resized{{line.value("width", 0u), line.value("height", 0u)}};
  if (name == "moved") return we::Moved{{line.value("x", 0), line.value("y", 0)}};
  if (name == "close-requested") return we::CloseRequested{&signal};
  if (name == "focused") return we::Focused{line.value("focused", true)};
  if (name == "scale-factor-changed") {
    return we::ScaleFactorChanged{line.value("scaleFactor", 1.0), {line.value("width", 0u), line.value("height", 0u)}};
  }
  if (name == "theme-changed") {
    return we::ThemeChanged{line.value("theme", "light") == "dark" ? qovin::Theme::Dark : qovin::Theme::Light};
  }
  if (name == "file-drop") {
    const std::string kind = line.value("kind", "");
    const auto paths = line.value("paths", std::vector<std::string>{});
    if (kind == "hovered") return we::FileDropHovered{paths};
    if (kind == "dropped") return we::FileDropped{paths};
    if (kind == "cancelled") return we::FileDropCancelled{};
  }
  if (name == "destroyed") return we::Destroyed{};
  return std::nullopt;
}

void handleLine(qovin::Application& app, LineWriter& out, const std::string& text) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object, so
  // it falls into the same error answer as a line without a label.
  const json line = json::parse(text, nullptr, false);
  if (!line.is_object() || !line.contains("window") || !line["window"].is_string()) {
    out.write({{"error", "expected an object with a \"window\" label"}});
    return;
  }
  const std::string label = line["window"];
  auto* window = dynamic_cast<HeadlessWindow*>(app.windows().find(label));
  if (window == nullptr) {
    out.write({{"error", "no window labelled " + label}});
    return;
  }
  try {
    // The order of these tests settles what a line is: "query" wins over "text", and "text" over
    // "event".
    if (line.contains("query")) {
      if (line["query"] != "scripts") {
        out.write({{"error", "unknown query in: " + text}});
        return;
      }
      out.write({{"window", label}, {"scripts", window->initializationScripts()}});
      return;
    }
    if (line.contains("text")) {
      // The URL is stored before the sender is worked out, so a line with "url" but no "sender" is
      // delivered as sent from the new URL.
      if (line.contains("url")) window->state().currentUrl = line["url"].get<std::string>();
      if (line.contains("document")) window->state().document = line["document"].get<std::uint64_t>();
      // The posting document is the one shown unless the line names another.
      const std::string sender = line.contains("sender") ? line["sender"].get<std::string>() : window->state().currentUrl;
      app.onPageMessage(label, sender, line["text"].get<std::string>());
      return;
    }
    // The event only points to this signal, and the answer is read as soon as onWindowEvent
    // returns, so a handler has to ask to keep the window open during that call.
    qovin::KeepOpenSignal signal;
    auto event = windowEventFrom(line, signal);
    if (!event) {
      out.write({{"error", "unknown event in: " + text}});
      return;
    }
    const bool closeRequest = std::holds_alternative<we::CloseRequested>(*event);
    app.onWindowEvent(label, *event);
    if (closeRequest) {
      out.write({{"window", label}, {"closed", !signal.requested()}});
      // No window system destroys the window after an agreed close, so the Destroyed event is
      // raised here, after the "closed" line has been written.
      if (!signal.requested()) {
        qovin::WindowEvent destroyed = we::Destroyed{};
        app.onWindowEvent(label, destroyed);
      }
    }
  } catch (const json::exception& failure) {
    // Reached when a field has the wrong type, such as "text": 5. The line is reported and the
    // loop goes on with the next one.
    out.write({{"error", std::string("bad input line: ") + failure.what()}});
  }
}

// Writes the page as plain HTML straight to standard output, without a LineWriter. An unknown
// reason or an unparsable content URL gives status 2, the same as a bad argument.
int printHostPage(const std::string& contentUrl, const std::string& reason, const char* locale,
                  const char* retrySeconds) {
  const std::map<std::string, qovin::HostPageReason> reasons{
      {"unreachable", qovin::HostPageReason::Unreachable},
      {"other-site", qovin::HostPageReason::OtherSiteUnreachable},
      {"ended", qovin::HostPageReason::EngineEndedRepeatedly},
      {"not-started", qovin::HostPageReason::EngineNotStarted}};
  const auto found = reasons.find(reason);
  const auto address = qovin::Url::parse(contentUrl);
  if (found == reasons.end() || !address) {
    std::cerr << "unknown reason " << reason << " or content URL " << contentUrl << "\n";
    return 2;
  }
  // atoi turns text that does not start with a number into 0, which means no retry.
  const qovin::HostPage page{found->second, "detail of the failure", std::chrono::seconds(std::atoi(retrySeconds))};
  std::cout << qovin::hostPageHtml(page, *address, qovin::languageOfLocale(locale));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string contentUrl(qovin::contentBaseUrl());
  bool printScripts = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
    // Without a value after it, the option falls through to the unknown-argument branch and ends
    // with status 2.
    if (arg == "--content-url" && i + 1 < argc) {
      contentUrl = argv[++i];
    } else if (arg == "--print-scripts") {
      printScripts = true;
    } else if (arg == "--host-page" && i + 3 < argc) {
      // Returns at once with the content URL read so far, so --content-url counts only when it
      // comes before --host-page; arguments after the retry seconds are not looked at.
      return printHostPage(contentUrl, argv[i + 1], argv[i + 2], argv[i + 3]);
    } else {
      std::cerr << "unknown argument " << arg << "\n" << kHelp;
      return 2;
    }
  }

  LineWriter out(std::cout);
  qovin::headless::HeadlessPlatform platform(out);
  auto context = qovin::buildAppContext(contentUrl);
  if (!context.ok()) {
    std::cerr << qovin::fatalReport(context.error()) << "\n";
    return qovin::kExitStartupFailure;
  }
  auto app = qovin::Application::start(platform, std::move(context).value());
  if (!app.ok()) {
    std::cerr << qovin::fatalReport(app.error()) << "\n";
    return qovin::kExitStartupFailure;
  }
  qovin::Application& application = *app.value();
  // The windows are looked up right after start, so printing their scripts needs neither the loop
  // nor the reader thread.
  if (printScripts) {
    const auto* main = dynamic_cast<const HeadlessWindow*>(application.windows().find("main"));
    if (main == nullptr) {
      std::cerr << "no window labelled main\n";
      return 1;
    }
    out.write({{"scripts", main->initializationScripts()}});
    return 0;
  }

  // The reader thread only posts; every line is handled on the main thread.
  std::thread reader([&] {
    std::string text;
    while (std::getline(std::cin, text)) {
      if (text.empty()) continue;
      // The text is captured by copy because getline overwrites the variable while earlier lines
      // may still be queued.
      platform.postToMainThread([&application, &out, text] { handleLine(application, out, text); });
    }
    // Posted instead of called directly, for two reasons: the flag has no lock and belongs to the
    // main thread, and the queue runs in order. After three input lines this is the fourth task,
    // so the loop cannot end before they have been handled.
    platform.postToMainThread([&platform] { platform.inputEnded(); });
  });
  const int status = application.run();
  out.write({{"exit", status}});
  // Destroying a thread that is still joinable would terminate the program, and joining could wait
  // forever for more input.
  reader.detach();  // it may still be blocked reading; the process ends now
  std::cout.flush();
  // Ends the process without running destructors, so the platform and the writer that the detached
  // reader refers to are not destroyed under it. Streams are not flushed either, hence the
  // explicit flush before.
  std::_Exit(status);
}
