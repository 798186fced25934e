#pragma once

#include <string>

#include "bridge/builtin_operation.h"
#include "bridge/command_call.h"
#include "window/platform.h"

namespace qovin {

// The built-in route: decodes a request on the main thread, refuses what this
// program does not offer, and runs the rest on the task pool. Every request
// gets exactly one answer.
class BuiltInDispatcher {
 public:
  BuiltInDispatcher(Platform& platform, BuiltInServices services)
      : platform_(platform), services_(std::move(services)) {}

  void dispatch(const std::string& module, CommandCall call);

 private:
  Result<DecodedOperation> decode(const std::string& module, nlohmann::json request,
                                  const std::string& callerLabel) const;

  Platform& platform_;
  BuiltInServices services_;
};

}  // namespace qovin
