#include "bridge/receiver.h"

#include "base/json_writer.h"
#include "bridge/invoke_payload.h"

namespace qovin {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr const char* kNotAllowedByScope = "Not allowed by the scope";

// "plugin:a|b" names plugin "a": every "plugin:" is removed, then the name
// ends at the first "|".
std::string pluginName(std::string command) {
  for (auto at = command.find(kPluginPrefix); at != std::string::npos; at = command.find(kPluginPrefix)) {
    command.erase(at, kPluginPrefix.size());
  }
  return command.substr(0, command.find('|'));
}

}  // namespace

std::string buildDecodeErrorScript(const std::string& description) {
  return "console.error(" + json::quoteJsonString("JSON error: " + description) + ")";
}

BridgeReceiver::BridgeReceiver(Url contentBase, std::vector<RemoteAccessRule> remoteAccess,
                               std::shared_ptr<ScriptRunner> runner, BridgeRoutes routes)
    : contentBase_(std::move(contentBase)), remoteAccess_(std::move(remoteAccess)), runner_(std::move(runner)),
      routes_(std::move(routes)) {}

void BridgeReceiver::receive(NativeWindow& window, std::string_view text) {
  auto decoded = decodeInvokePayload(text);
  if (!decoded.ok()) {
    // No reply: the page's promise stays pending, and the console says why.
    (void)window.evaluateScript(buildDecodeErrorScript(decoded.error().message));
    return;
  }
  InvokePayload payload = std::move(decoded).value();

  // Every page may signal that it loaded, local or not.
  if (payload.cmd == kPageLoadCommand) {
    if (auto url = pageLoadUrl(payload.args)) {
      for (const auto& hook : routes_.pageLoadHooks) hook(window.label(), *url);
    }
    return;
  }

  CommandCall call{window.label(), std::move(payload.cmd), std::move(payload.args),
                   ReplyTarget(runner_, window.label(), payload.callback, payload.error)};

  auto currentUrl = window.currentUrl();
  const auto verdict =
      remoteAccess_.judge(contentBase_, window.label(), currentUrl.ok() ? currentUrl.value() : std::string());
  if (const auto* refused = std::get_if<RemoteAccessList::Refused>(&verdict)) {
    std::move(call.reply).reject(refused->text);
    return;
  }
  const auto* allowed = std::get_if<RemoteAccessList::Allowed>(&verdict);

  if (payload.hostModule) {
    if (allowed != nullptr && !allowed->rule.enableBuiltInOperations) {
      std::move(call.reply).reject(kNotAllowedByScope);
      return;
    }
    routes_.builtIns(std::move(*payload.hostModule), std::move(call));
    return;
  }

  if (call.command.starts_with(kPluginPrefix)) {
    const std::string name = pluginName(call.command);
    if (allowed != nullptr) {
      const auto& plugins = allowed->rule.plugins;
      if (std::find(plugins.begin(), plugins.end(), name) == plugins.end()) {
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
