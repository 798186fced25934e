#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/reply_target.h"

namespace qovin {

// One routed call from a page: its window, the command, the argument object
// (every member of the message except cmd, __hostModule, callback and error)
// and the target of its one answer.
struct CommandCall {
  std::string label;
  std::string command;
  nlohmann::json args;
  ReplyTarget reply;
};

}  // namespace qovin
