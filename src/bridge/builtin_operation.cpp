/*
 * Reads and checks the operation name that the module decoders branch on.
 */
#include "bridge/builtin_operation.h"

#include "base/json_decode.h"

namespace qovin {

Result<std::string> decodeOperationName(const nlohmann::json& message, std::string_view enumName,
                                        const std::vector<std::string_view>& names) {
  if (!message.is_object()) {
    return Error(json::invalidType(message, "internally tagged enum " + std::string(enumName)));
  }
  const auto cmd = message.find("cmd");
  if (cmd == message.end()) return Error(json::missingField("cmd"));
  if (!cmd->is_string()) return Error(json::invalidType(*cmd, "variant identifier"));
  // get_ref() throws on a type mismatch, hence the string check above. The match is exact and
  // case-sensitive, and the returned name is a copy independent of `message`.
  const auto& name = cmd->get_ref<const std::string&>();
  for (const auto candidate : names) {
    if (candidate == name) return name;
  }
  return Error(json::unknownVariant(name, names));
}

}  // namespace qovin
