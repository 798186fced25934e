/*
 * Decodes shell requests: opening a path or link is handed to the link opener, and the process
 * operations are refused.
 */
#include "base/json_decode.h"
#include "bridge/builtin_operation.h"
#include "bridge/link_opener.h"

namespace qovin {

Result<DecodedOperation> decodeShellOperation(const nlohmann::json& message, const BuiltInServices& services,
                                              const std::string&) {
  auto name = decodeOperationName(message, "ShellCmd", {"open", "execute", "stdinWrite", "killChild"});
  if (!name.ok()) return name.error();
  // The three remaining names share one refusal, given before their fields are read.
  if (name.value() != "open") return DecodedOperation(RefusedOperation{"shell > execute or shell > sidecar"});

  auto path = json::requiredString(message, "path");
  if (!path.ok()) return path.error();
  auto with = json::optionalString(message, "with");
  if (!with.ok()) return with.error();
  auto links = services.links;
  // The closure owns both strings and a share of the opener, since it runs after `message` is
  // gone.
  return DecodedOperation(
      Operation{[links, path = std::move(path).value(), with = std::move(with).value()]() -> OperationResult {
        Status opened = links->open(path, with);
        if (!opened.ok()) return opened.error();
        return nlohmann::ordered_json(nullptr);
      }});
}

}  // namespace qovin
