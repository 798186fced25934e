/*
 * Decodes the page's requests about the application itself: name and version queries become
 * operations that read the shared context, while showing and hiding are refused by name.
 */
#include "config/app_context.h"
#include "bridge/builtin_operation.h"

namespace qovin {
namespace {

// The version of the host layer the page talks to.
constexpr const char* kHostLayerVersion = "1.6.1";

}  // namespace

Result<DecodedOperation> decodeAppOperation(const nlohmann::json& message, const BuiltInServices& services,
                                            const std::string&) {
  auto name = decodeOperationName(message, "AppCmd", {"getAppVersion", "getAppName", "getHostVersion", "show", "hide"});
  if (!name.ok()) return name.error();
  const std::string& cmd = name.value();
  if (cmd == "show") return DecodedOperation(RefusedOperation{"app > show"});
  if (cmd == "hide") return DecodedOperation(RefusedOperation{"app > hide"});

  // The closures copy this shared pointer, which keeps the context alive until the operation has
  // run.
  auto context = services.context;
  if (cmd == "getAppVersion") {
    return DecodedOperation(Operation{[context] { return OperationResult(context->package.version.toString()); }});
  }
  if (cmd == "getAppName") {
    return DecodedOperation(Operation{[context] { return OperationResult(context->package.name); }});
  }
  // Only "getHostVersion" is left here, as decodeOperationName() rejects names outside the list.
  return DecodedOperation(Operation{[] { return OperationResult(kHostLayerVersion); }});
}

}  // namespace qovin
