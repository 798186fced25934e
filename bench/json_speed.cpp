// How fast the bridge reads and writes JSON, against nlohmann's own parse and
// dump of the same texts in the same process (the library alone, with no
// positions, no named-member rule and no error texts of ours).
//
//   bench-json-speed [--quick]
//
// For each text: our reader (readJson: the quick reader, the full one when
// the quick one declines), the full reader alone (the only reader before the
// quick one), nlohmann::json::parse; for each value: our writer and
// nlohmann's dump. Each figure is the median of seven batches' means.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_well_formed.h"
#include "base/json_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median of seven batches' mean time per call, in microseconds. `sink`
// keeps the work from being optimised away.
double microsPerCall(const std::function<std::size_t()>& call, int callsPerBatch, std::size_t& sink) {
  std::vector<double> means;
  for (int batch = 0; batch < 7; ++batch) {
    const auto started = Clock::now();
    for (int i = 0; i < callsPerBatch; ++i) sink += call();
    means.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count() / callsPerBatch);
  }
  std::nth_element(means.begin(), means.begin() + 3, means.end());
  return means[3];
}

std::string greetText(std::size_t nameSize) {
  return R"({"cmd":"greet","callback":3617001455,"error":1204914421,"name":")" +
         (nameSize == 0 ? std::string("bench") : std::string(nameSize, 'n')) + "\"}";
}

std::string printable(double micros) {
  char text[32];
  if (micros >= 1000) {
    std::snprintf(text, sizeof text, "%9.2f ms", micros / 1000);
  } else {
    std::snprintf(text, sizeof text, "%9.2f us", micros);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int scale = quick ? 10 : 1;
  std::size_t sink = 0;
  qovin::json::ReadOptions options;
  options.namedMembers = {"cmd", "__hostModule", "callback", "error"};

  struct Text {
    const char* label;
    std::string text;
    int calls;
  };
  const std::vector<Text> texts = {
      {"greet, 5 B name", greetText(0), 20000 / scale},
      {"window query", R"({"cmd":"host","__hostModule":"Window","callback":1,"error":2,)"
                       R"("message":{"cmd":"manage","data":{"label":"main","cmd":{"type":"setSize",)"
                       R"("payload":{"type":"Logical","data":{"width":1024.5,"height":768}}}}}})",
       20000 / scale},
      {"greet, 1 MB name", greetText(1u << 20), std::max(1, 20 / scale)},
      {"greet, 10 MB name", greetText(10u << 20), std::max(1, 5 / scale)},
  };
  std::printf("reading (per call; ratio against nlohmann::json::parse in this process)\n");
  for (const auto& [label, text, calls] : texts) {
    const double ours = microsPerCall([&] { return qovin::json::readJson(text, options).ok() ? 1u : 0u; }, calls, sink);
    const double full =
        microsPerCall([&] { return qovin::json::readJsonInFull(text, options).ok() ? 1u : 0u; }, calls, sink);
    const double library = microsPerCall([&] { return nlohmann::json::parse(text).size(); }, calls, sink);
    std::printf("  %-18s readJson %s (%.2f)   full reader %s (%.2f)   nlohmann parse %s\n", label,
                printable(ours).c_str(), ours / library, printable(full).c_str(), full / library,
                printable(library).c_str());
  }

  struct Value {
    const char* label;
    nlohmann::ordered_json value;
    int calls;
  };
  const std::string greeting = "Hello, " + std::string(10u << 20, 'n') + "! You've been greeted from C++!";
  const std::vector<Value> values = {
      {"greeting, 5 B name", "Hello, bench! You've been greeted from C++!", 20000 / scale},
      {"window size", nlohmann::ordered_json{{"width", 1440}, {"height", 900}}, 20000 / scale},
      {"greeting, 10 MB name", greeting, std::max(1, 5 / scale)},
  };
  std::printf("writing (per call; ratio against nlohmann's dump in this process)\n");
  for (const auto& [label, value, calls] : values) {
    const double ours = microsPerCall([&] { return qovin::json::toJsonText(value).size(); }, calls, sink);
    const double library = microsPerCall([&] { return value.dump().size(); }, calls, sink);
    std::printf("  %-20s toJsonText %s (%.2f)   nlohmann dump %s\n", label, printable(ours).c_str(), ours / library,
                printable(library).c_str());
  }
  return sink == 0 ? 1 : 0;
}
