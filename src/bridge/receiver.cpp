#include "bridge/receiver.h"

#include <algorithm>
#include <array>

#include "base/json_writer.h"
#include "bridge/invoke_payload.h"

namespace qovin {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr const char* kNotAllowedByScope = "Not allowed by the scope";

// "plugin:a|b" names plugin "a": the occurrences of "plugin:" are removed in
// one left-to-right pass (so "plugplugin:in:" leaves "plugin:"), then the
// name ends at the first "|". Linear in the length of the command.
std::string pluginName(std::string_view command) {
  std::string name;
  name.reserve(command.size());
  for (std::size_t from = 0;;) {
    const auto at = command.find(kPluginPrefix, from);
    name.append(command.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + kPluginPrefix.size();
  }
  return name.substr(0, name.find('|'));
}

// The rules that let a non-local page in; empty for a local one.
using ApplyingRules = std::vector<RemoteAccessRule>;

}  // namespace

std::string buildDecodeErrorScript(const std::string& description) {
  return "console.error(" + json::quoteJsonString("JSON error: " + description) + ")";
}

BridgeReceiver::BridgeReceiver(std::shared_ptr<const LocalSite> local, std::vector<RemoteAccessRule> remoteAccess,
                               std::shared_ptr<ScriptRunner> runner, BridgeRoutes routes,
                               std::shared_ptr<PageLoadSignals> signals)
    : local_(std::move(local)), remoteAccess_(std::move(remoteAccess)), runner_(std::move(runner)),
      routes_(std::move(routes)), signals_(signals ? std::move(signals) : std::make_shared<PageLoadSignals>()) {}

RemoteAccessList::Verdict BridgeReceiver::judge(const std::string& label, const std::string& address) {
  if (!lastIsParsed_ || address != lastAddress_) {
    lastParsed_ = Url::parse(address);
    lastAddress_ = address;
    lastIsParsed_ = true;
  }
  return remoteAccess_.judge(local_->contentBase(), label, address, lastParsed_);
}

void BridgeReceiver::receive(NativeWindow& window, const std::string& senderUrl, std::string_view text,
                             std::unique_ptr<MessageReply> reply) {
  auto decoded = decodeInvokePayload(text);
  if (!decoded.ok()) {
    // No reply: the page's promise stays pending, and the posting
    // document's console says why.
    (void)window.evaluateScript(PageScript::forDocumentAt(senderUrl, buildDecodeErrorScript(decoded.error().message)));
    return;
  }
  InvokePayload payload = std::move(decoded).value();

  // Every page may signal that it loaded, local or not.
  if (payload.cmd == kPageLoadCommand) {
    if (!signals_->started(window)) return;
    if (routes_.documentStarted) routes_.documentStarted(window.label());
    if (auto url = pageLoadUrl(payload.args)) {
      for (const auto& hook : routes_.pageLoadHooks) hook(window.label(), *url);
    }
    return;
  }

  PostingDocument posting{senderUrl, window.shownDocument().number, local_, std::move(reply)};
  CommandCall call{window.label(), std::move(payload.cmd), std::move(payload.args),
                   ReplyTarget(runner_, window.label(), payload.callback, payload.error, std::move(posting))};

  // The posting document is judged first, so a refusal names the page that
  // asked; then the window's current document, unless it is the same one.
  auto current = window.currentUrl();
  const std::string currentUrl = current.ok() ? current.value() : std::string();
  ApplyingRules applying;
  const std::size_t addressCount = currentUrl == senderUrl ? 1 : 2;
  const std::array<const std::string*, 2> addresses{&senderUrl, &currentUrl};
  for (std::size_t i = 0; i < addressCount; ++i) {
    const std::string* address = addresses[i];
    const auto verdict = judge(window.label(), *address);
    if (const auto* refused = std::get_if<RemoteAccessList::Refused>(&verdict)) {
      std::move(call.reply).reject(refused->text);
      return;
    }
    if (const auto* allowed = std::get_if<RemoteAccessList::Allowed>(&verdict)) applying.push_back(allowed->rule);
  }

  if (payload.hostModule) {
    for (const auto& rule : applying) {
      if (!rule.enableBuiltInOperations) {
        std::move(call.reply).reject(kNotAllowedByScope);
        return;
      }
    }
    routes_.builtIns(std::move(*payload.hostModule), std::move(call));
    return;
  }

  if (call.command.starts_with(kPluginPrefix)) {
    const std::string name = pluginName(call.command);
    for (const auto& rule : applying) {
      if (std::find(rule.plugins.begin(), rule.plugins.end(), name) == rule.plugins.end()) {
        std::move(call.reply).reject(kNotAllowedByScope);
        return;
      }
    }
    // No plugins are registered in this program.
    std::move(call.reply).reject("plugin " + name + " not found");
    return;
  }

  routes_.ownCommands(std::move(call));
}

}  // namespace qovin
