#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace qovin {

struct AppContext;
class EventChannel;
class LinkOpener;
class WindowTable;

// Host answers keep their fields in declaration order (a monitor's name,
// size, position, scale factor), hence the ordered JSON type.
using OperationResult = Result<nlohmann::ordered_json>;

// A decoded built-in operation, ready to run on the task pool.
struct Operation {
  std::function<OperationResult()> run;
};

// An operation this program refuses by name, with its feature text.
struct RefusedOperation {
  std::string feature;
};

using DecodedOperation = std::variant<Operation, RefusedOperation>;

// What built-in operations may use. Shared by every call; all members are
// safe to use from task-pool threads.
struct BuiltInServices {
  std::shared_ptr<const AppContext> context;
  std::shared_ptr<WindowTable> windows;
  std::shared_ptr<EventChannel> events;
  std::shared_ptr<LinkOpener> links;
};

// The module decoders: each reads its operation object (`message`).
Result<DecodedOperation> decodeAppOperation(const nlohmann::json& message, const BuiltInServices& services,
                                            const std::string& callerLabel);
Result<DecodedOperation> decodeWindowOperation(const nlohmann::json& message, const BuiltInServices& services,
                                               const std::string& callerLabel);
Result<DecodedOperation> decodeShellOperation(const nlohmann::json& message, const BuiltInServices& services,
                                              const std::string& callerLabel);
Result<DecodedOperation> decodeEventOperation(const nlohmann::json& message, const BuiltInServices& services,
                                              const std::string& callerLabel);
Result<DecodedOperation> decodeNotificationOperation(const nlohmann::json& message, const BuiltInServices& services,
                                                     const std::string& callerLabel);

// Decodes the `cmd` of an operation object: the object itself must be a map
// holding a known `cmd`. Failures use the decoder texts the dispatcher maps.
Result<std::string> decodeOperationName(const nlohmann::json& message, std::string_view enumName,
                                        const std::vector<std::string_view>& names);

}  // namespace qovin
