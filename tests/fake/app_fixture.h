#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/application.h"
#include "fake/fake_platform.h"
#include "fake/page_scripts.h"

namespace qovin::fake {

// The real application, configured as the product but for the content base
// https://app.example/, on the in-memory platform.
class AppFixture : public ::testing::Test {
 protected:
  static constexpr const char* kBase = "https://app.example/";

  AppFixture();

  FakeWindow& mainWindow();
  // Sends `text` from the main window's page, waits until all work is done,
  // and returns the scripts the page was given meanwhile.
  std::vector<std::string> send(const std::string& text);
  // Sends a built-in request (callback 1, error 2) and returns its reply,
  // the last script the page was given.
  PageReply callBuiltIn(const std::string& module, const std::string& messageJson);
  // Raises a window event on the main window and settles.
  std::vector<std::string> raise(WindowEvent event);

  FakePlatform platform_;
  std::unique_ptr<Application> app_;
};

}  // namespace qovin::fake
