/*
 * Answers the page's questions about a window. Decoding looks up the requested query by name in a
 * table of function pointers and settles which window is meant. The resulting operation runs on
 * the task pool, hops to the main thread, finds the window there and calls the query. Each table
 * entry wraps one NativeWindow method, and the toJson overload for that method's answer type
 * shapes the JSON.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "base/json_decode.h"
#include "bridge/builtin_operation.h"
#include "window/window_table.h"

namespace qovin {
namespace {

using Json = nlohmann::ordered_json;
using Query = Result<Json> (*)(const NativeWindow&);

// The nested braces form an object, because the JSON library reads a list of pairs with string
// first elements as keys and values.
Json toJson(const PhysicalPosition& position) { return Json{{"x", position.x}, {"y", position.y}}; }
Json toJson(const PhysicalSize& size) { return Json{{"width", size.width}, {"height", size.height}}; }
// Any theme other than Dark is reported as "light".
Json toJson(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }
Json toJson(bool value) { return value; }
Json toJson(double value) { return value; }
Json toJson(const std::string& value) { return value; }

Json toJson(const MonitorInfo& monitor) {
  Json object = Json::object();
  // A monitor without a name still has the key, set to null, so the page sees the same four fields
  // each time.
  object["name"] = monitor.name ? Json(*monitor.name) : Json(nullptr);
  object["size"] = toJson(monitor.size);
  object["position"] = toJson(monitor.position);
  object["scaleFactor"] = monitor.scaleFactor;
  return object;
}

// With no monitor to report, the answer is null rather than an error.
Json toJson(const std::optional<MonitorInfo>& monitor) { return monitor ? toJson(*monitor) : Json(nullptr); }

Json toJson(const std::vector<MonitorInfo>& monitors) {
  Json array = Json::array();
  for (const auto& monitor : monitors) array.push_back(toJson(monitor));
  return array;
}

// Adapts a window query method to the JSON answer the page receives.
template <auto Method>
Result<Json> ask(const NativeWindow& window) {
  // The method is a template argument, so every instantiation has the plain signature of Query and
  // can sit in one table whatever its method returns. A failed query passes its error on
  // unchanged.
  auto answer = (window.*Method)();
  if (!answer.ok()) return answer.error();
  return toJson(answer.value());
}

// Ties the name the page sends to the adapter that answers it.
struct QueryType {
  std::string_view name;
  Query query;
};

// The size must match the number of entries: too small does not compile, and too large leaves
// entries with a null query. A method with a new answer type also needs a toJson overload above.
// The order is the one queryNames() lists.
constexpr std::array<QueryType, 20> kQueries{{
    {"scaleFactor", ask<&NativeWindow::scaleFactor>},
    {"innerPosition", ask<&NativeWindow::innerPosition>},
    {"outerPosition", ask<&NativeWindow::outerPosition>},
    {"innerSize", ask<&NativeWindow::innerSize>},
    {"outerSize", ask<&NativeWindow::outerSize>},
    {"isFullscreen", ask<&NativeWindow::isFullscreen>},
    {"isMinimized", ask<&NativeWindow::isMinimized>},
    {"isMaximized", ask<&NativeWindow::isMaximized>},
    {"isFocused", ask<&NativeWindow::isFocused>},
    {"isDecorated", ask<&NativeWindow::isDecorated>},
    {"isResizable", ask<&NativeWindow::isResizable>},
    {"isMaximizable", ask<&NativeWindow::isMaximizable>},
    {"isMinimizable", ask<&NativeWindow::isMinimizable>},
    {"isClosable", ask<&NativeWindow::isClosable>},
    {"isVisible", ask<&NativeWindow::isVisible>},
    {"title", ask<&NativeWindow::title>},
    {"currentMonitor", ask<&NativeWindow::currentMonitor>},
    {"primaryMonitor", ask<&NativeWindow::primaryMonitor>},
    {"availableMonitors", ask<&NativeWindow::availableMonitors>},
    {"theme", ask<&NativeWindow::theme>},
}};

std::vector<std::string_view> queryNames() {
  std::vector<std::string_view> names;
  for (const auto& query : kQueries) names.push_back(query.name);
  return names;
}

// An empty label means the request named no window; `query` is set whenever decodeManage()
// succeeds.
struct ManageRequest {
  std::optional<std::string> label;
  Query query;
};

Result<ManageRequest> decodeManage(const nlohmann::json& message) {
  const auto data = message.find("data");
  if (data == message.end()) return Error(json::missingField("data"));
  if (!data->is_object()) return Error(json::invalidType(*data, "struct WindowManage"));

  // The query comes first: a refused type is refused whatever else the
  // request holds, as a refused operation is before its fields are read.
  ManageRequest request{};
  const auto cmd = data->find("cmd");
  if (cmd == data->end()) return Error(json::missingField("cmd"));
  if (!cmd->is_object()) return Error(json::invalidType(*cmd, "internally tagged enum WindowManagerCmd"));
  const auto type = cmd->find("type");
  if (type == cmd->end()) return Error(json::missingField("type"));
  if (!type->is_string()) return Error(json::invalidType(*type, "variant identifier"));
  const auto& name = type->get_ref<const std::string&>();
  // Names are compared exactly, so "Title" does not find "title" and is reported as an unknown
  // variant.
  const auto known = std::find_if(kQueries.begin(), kQueries.end(), [&](const QueryType& q) { return q.name == name; });
  if (known == kQueries.end()) return Error(json::unknownVariant(name, queryNames()));
  request.query = known->query;
  // Null counts as absent, while a label of another type, such as 5, fails the request.
  if (const auto label = data->find("label"); label != data->end() && !label->is_null()) {
    if (!label->is_string()) return Error(json::invalidType(*label, "a string"));
    request.label = label->get<std::string>();
  }
  return request;
}

}  // namespace

Result<DecodedOperation> decodeWindowOperation(const nlohmann::json& message, const BuiltInServices& services,
                                               const std::string& callerLabel) {
  auto name = decodeOperationName(message, "WindowCmd", {"createWebview", "manage"});
  if (!name.ok()) return name.error();
  if (name.value() == "createWebview") return DecodedOperation(RefusedOperation{"window > create"});

  auto request = decodeManage(message);
  if (!request.ok()) return request.error();
  // An absent, null or empty label names the calling window.
  const std::string target =
      request->label && !request->label->empty() ? *request->label : callerLabel;
  // A plain function pointer into the constant table, so the closure can copy it freely.
  const Query query = request->query;
  auto windows = services.windows;
  return DecodedOperation(Operation{[windows, target, query]() -> OperationResult {
    // Windows belong to the main thread: the task asks there and waits.
    return windows->onMainThread<Json>([target, query](WindowTable& table) -> Result<Json> {
      // The lookup waits until the task is on the main thread: a window closed since the request
      // was decoded gives the error below instead of a stale pointer.
      const NativeWindow* window = table.find(target);
      if (window == nullptr) return Error("webview not found: invalid label or it was closed");
      return query(*window);
    });
  }});
}

}  // namespace qovin
