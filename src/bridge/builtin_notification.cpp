/*
 * Answers notification requests with fixed results, without using the services or the caller.
 */
#include "bridge/builtin_operation.h"

namespace qovin {

// Notifications are not offered: permission queries always deny, and
// showing one is refused.
Result<DecodedOperation> decodeNotificationOperation(const nlohmann::json& message, const BuiltInServices&,
                                                     const std::string&) {
  // Unknown names still fail as decoding errors, separate from the refusal below.
  auto name = decodeOperationName(message, "NotificationCmd",
                                  {"notification", "requestNotificationPermission", "isNotificationPermissionGranted"});
  if (!name.ok()) return name.error();
  if (name.value() == "notification") return DecodedOperation(RefusedOperation{"notification > all"});
  if (name.value() == "requestNotificationPermission") {
    return DecodedOperation(Operation{[] { return OperationResult("denied"); }});
  }
  // Only "isNotificationPermissionGranted" is left here; it answers a boolean, whereas the
  // permission request answers a string.
  return DecodedOperation(Operation{[] { return OperationResult(false); }});
}

}  // namespace qovin
