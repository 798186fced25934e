#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "fake/fake_platform.h"
#include "finding.h"

namespace qovin::fuzz {

// The product's application for the content base https://app.example/ on
// the in-memory platform (its link opener only records), made afresh for
// every input so that inputs do not depend on one another.
class FuzzApp {
 public:
  static constexpr const char* kBase = "https://app.example/";

  FuzzApp();
  ~FuzzApp();

  // Sends `text` from the main window's page while it shows `currentUrl`,
  // waits until all work is done, and returns the scripts handed to the engine.
  std::vector<std::string> send(const std::string& currentUrl, const std::string& text);

  bool mainWindowGone();
  fake::FakePlatform& platform() { return platform_; }

 private:
  fake::FakePlatform platform_;
  std::unique_ptr<Application> app_;
};

// The reply scripts among `scripts` (what resolves or rejects a page's call).
struct Answer {
  std::uint64_t callbackId;
  nlohmann::json value;
};
std::vector<Answer> answersIn(const std::vector<std::string>& scripts);

// Checks that a call with these callback identifiers got exactly one answer.
Answer expectOneAnswer(const std::vector<std::string>& scripts, std::uint64_t callback, std::uint64_t error,
                       std::string_view input);

}  // namespace qovin::fuzz
