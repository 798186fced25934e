// Runs the URL Standard's conformance cases (web-platform-tests format) against
// our parser. The file comes from URL_TESTDATA when set, else the shared copy.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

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

TEST(UrlConformance, EveryCaseOfTheCaseFile) {
  std::ifstream in(caseFile());
  ASSERT_TRUE(in) << "cannot open " << caseFile();
  const auto cases = nlohmann::json::parse(in);
  int checked = 0;
  for (const auto& testCase : cases) {
    if (!testCase.is_object()) continue;  // comments between cases
    const std::string input = testCase["input"].get<std::string>();
    if (knownExternalFailures().count(input) != 0) continue;
    ++checked;
    std::optional<Url> base;
    if (testCase.contains("base") && testCase["base"].is_string()) {
      base = Url::parse(testCase["base"].get<std::string>());
      if (!base) {
        EXPECT_TRUE(testCase.value("failure", false)) << describe(testCase) << ": base did not parse";
        continue;
      }
    }
    const auto url = Url::parse(input, base ? &*base : nullptr);
    if (testCase.value("failure", false)) {
      EXPECT_FALSE(url) << describe(testCase) << ": parsed as " << (url ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url) << describe(testCase) << ": failed to parse";
    EXPECT_EQ(url->href(), testCase["href"]) << describe(testCase);
    if (testCase.contains("origin")) EXPECT_EQ(url->origin(), testCase["origin"]) << describe(testCase);
    EXPECT_EQ(url->protocol(), testCase["protocol"]) << describe(testCase);
    EXPECT_EQ(url->username(), testCase["username"]) << describe(testCase);
    EXPECT_EQ(url->password(), testCase["password"]) << describe(testCase);
    EXPECT_EQ(url->host(), testCase["host"]) << describe(testCase);
    EXPECT_EQ(url->hostname(), testCase["hostname"]) << describe(testCase);
    EXPECT_EQ(url->port(), testCase["port"]) << describe(testCase);
    EXPECT_EQ(url->pathname(), testCase["pathname"]) << describe(testCase);
    EXPECT_EQ(url->search(), testCase["search"]) << describe(testCase);
    EXPECT_EQ(url->hash(), testCase["hash"]) << describe(testCase);
    // Serialising and parsing again must be stable.
    const auto reparsed = Url::parse(url->href());
    ASSERT_TRUE(reparsed) << describe(testCase) << ": own serialisation did not parse";
    EXPECT_EQ(reparsed->href(), url->href()) << describe(testCase);
  }
  EXPECT_GT(checked, 0) << "no cases in " << caseFile();
}

}  // namespace
}  // namespace qovin
