/*
 * Routes a built-in request to the decoder of its module and sees that the outcome is answered.
 * Decoding happens in the calling thread and yields an error, a refusal or an operation. The first
 * two reject the reply at once; an operation goes to the task pool together with the reply, which
 * is then resolved or rejected there.
 */
#include "bridge/builtin_dispatcher.h"

#include <array>

#include "base/json_decode.h"
#include "bridge/refusal_texts.h"

namespace qovin {
namespace {

using ModuleDecoder = Result<DecodedOperation> (*)(const nlohmann::json&, const BuiltInServices&,
                                                   const std::string&);

// Pairs a module name with its decoder; a new module needs an entry in kModules and a matching
// array size.
struct Module {
  std::string_view name;
  ModuleDecoder decode;
};

// The modules this program contains, in catalogue order.
constexpr std::array<Module, 5> kModules{{
    {"App", decodeAppOperation},
    {"Window", decodeWindowOperation},
    {"Shell", decodeShellOperation},
    {"Event", decodeEventOperation},
    {"Notification", decodeNotificationOperation},
}};

std::vector<std::string_view> moduleNames() {
  std::vector<std::string_view> names;
  for (const auto& module : kModules) names.push_back(module.name);
  return names;
}

// Turns a decoder failure into the text the page receives.
std::string refusalFor(const std::string& module, const std::string& decoderText) {
  // An unknown variant equal to the module name means the module itself was not found, so it gets
  // the absent text. For "Window", another unknown variant is reported as a feature that is not
  // allowed. Other failures pass through unchanged.
  if (auto variant = json::unknownVariantName(decoderText)) {
    if (*variant == module) return moduleAbsentText(module);
    if (module == "Window") return notAllowedText(windowFeatureText(*variant));
  }
  return decoderText;
}

}  // namespace

Result<DecodedOperation> BuiltInDispatcher::decode(const std::string& module, nlohmann::json request,
                                                   const std::string& callerLabel) const {
  // Indexing with a string key throws on an array or a number, so such requests are turned away
  // first.
  if (!request.is_object()) return Error(json::invalidType(request, "adjacently tagged enum Module"));
  request["module"] = module;

  const Module* selected = nullptr;
  for (const auto& candidate : kModules) {
    if (candidate.name == module) selected = &candidate;
  }
  if (selected == nullptr) return Error(json::unknownVariant(module, moduleNames()));
  const auto message = request.find("message");
  if (message == request.end()) return Error(json::missingField("message"));
  // `message` points into the local `request`, so a decoder must copy whatever its operation needs
  // later.
  return selected->decode(*message, services_, callerLabel);
}

void BuiltInDispatcher::dispatch(const std::string& module, CommandCall call) {
  Result<DecodedOperation> decoded = decode(module, std::move(call.args), call.label);
  if (!decoded.ok()) {
    std::move(call.reply).reject(refusalFor(module, decoded.error().message));
    return;
  }
  if (const auto* refused = std::get_if<RefusedOperation>(&decoded.value())) {
    std::move(call.reply).reject(notAllowedText(refused->feature));
    return;
  }
  auto operation = std::get<Operation>(std::move(decoded).value());
  // The reply target travels with the task; answering posts the reply
  // script back to the main thread.
  auto reply = std::make_shared<ReplyTarget>(std::move(call.reply));
  // The closure is not mutable, so its captures are const; going through the shared pointer still
  // allows the reply to be moved from when answering.
  platform_.taskPool().spawn([operation = std::move(operation), reply]() {
    OperationResult result = Error("the operation did not run");
    try {
      result = operation.run();
    } catch (const std::exception& failure) {
      // No exception may leave a pool thread; the page still gets its answer.
      result = Error(std::string("internal error: ") + failure.what());
    }
    if (result.ok()) {
      std::move(*reply).resolve(result.value());
    } else {
      std::move(*reply).reject(result.error().describe());
    }
  });
}

}  // namespace qovin
