// Runs the URL Standard's conformance cases (web-platform-tests format) against
// our parser. The file comes from URL_TESTDATA when set, else the shared copy.
// Every mismatching case is reported with all its wrong fields, so one run
// shows the whole picture instead of stopping at the first bad case.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/url.h"

namespace qovin {
namespace {

// Cases that cannot pass for reasons outside our code, by input, with why.
const std::map<std::string, std::string>& knownExternalFailures() {
  static const std::map<std::string, std::string> cases = {};
  return cases;
}

std::string caseFile() {
  const char* fromEnv = std::getenv("URL_TESTDATA");
  return fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : QOVIN_URL_TESTDATA;
}

std::string describe(const nlohmann::json& testCase) {
  std::string text = "input " + testCase["input"].dump();
  if (testCase.contains("base")) text += " base " + testCase["base"].dump();
  return text;
}

// Returns what is wrong with our result for one case; empty when it passes.
std::vector<std::string> mismatches(const nlohmann::json& testCase) {
  const bool failureExpected = testCase.value("failure", false);
  std::optional<Url> base;
  if (testCase.contains("base") && testCase["base"].is_string()) {
    base = Url::parse(testCase["base"].get<std::string>());
    if (!base) {
      if (failureExpected) return {};
      return {"base did not parse"};
    }
  }
  const auto url = Url::parse(testCase["input"].get<std::string>(), base ? &*base : nullptr);
  if (failureExpected) {
    if (url) return {"expected failure, parsed as " + url->href()};
    return {};
  }
  if (!url) return {"failed to parse, expected " + testCase["href"].dump()};

  std::vector<std::string> wrong;
  const auto check = [&](const char* field, const std::string& actual) {
    if (!testCase.contains(field) || !testCase[field].is_string()) {
      // Only the origin may be left out (the case file omits it for file URLs).
      if (std::string(field) != "origin") wrong.push_back(std::string(field) + ": missing in the case file");
      return;
    }
    const std::string expected = testCase[field].get<std::string>();
    if (actual != expected) {
      wrong.push_back(std::string(field) + ": got \"" + actual + "\", expected \"" + expected + "\"");
    }
  };
  check("href", url->href());
  check("origin", url->origin());
  check("protocol", url->protocol());
  check("username", url->username());
  check("password", url->password());
  check("host", url->host());
  check("hostname", url->hostname());
  check("port", url->port());
  check("pathname", url->pathname());
  check("search", url->search());
  check("hash", url->hash());
  // Serialising and parsing again must be stable.
  const auto reparsed = Url::parse(url->href());
  if (!reparsed) {
    wrong.push_back("own serialisation " + url->href() + " did not parse");
  } else if (reparsed->href() != url->href()) {
    wrong.push_back("re-parse changed " + url->href() + " into " + reparsed->href());
  }
  return wrong;
}

TEST(UrlConformance, EveryCaseOfTheCaseFile) {
  std::ifstream in(caseFile());
  ASSERT_TRUE(in) << "cannot open " << caseFile();
  const auto cases = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(cases.is_array()) << caseFile() << " is not a JSON array";
  int passed = 0;
  int failed = 0;
  int skipped = 0;
  for (const auto& testCase : cases) {
    if (!testCase.is_object()) continue;  // comments between cases
    if (knownExternalFailures().count(testCase["input"].get<std::string>()) != 0) {
      ++skipped;
      continue;
    }
    const auto wrong = mismatches(testCase);
    if (wrong.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    std::string message = describe(testCase);
    for (const auto& line : wrong) message += "\n    " + line;
    ADD_FAILURE() << message;
  }
  std::cout << "URL conformance cases from " << caseFile() << ": " << passed << " pass, " << failed << " fail, "
            << skipped << " skipped as known external failures\n";
  EXPECT_GT(passed + failed, 0) << "no cases in " << caseFile();
}

}  // namespace
}  // namespace qovin
