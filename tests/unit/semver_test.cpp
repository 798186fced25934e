/*
 * Checks parsing, printing and ordering of semantic versions. Text goes through SemVer::parse,
 * which gives either a version or an error whose description is matched against expected wording.
 * The ordering tests build their versions through parsed() and compare them pair by pair, so they
 * rely on parsing being right. PrintTo stands outside the unnamed namespace because gtest finds it
 * by argument-dependent lookup in the namespace of SemVer.
 */
#include "base/semver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qovin {

// Readable failure output instead of the struct's raw bytes.
void PrintTo(const SemVer& version, std::ostream* out) { *out << version.toString(); }

namespace {

// Parses text that a test takes to be valid. On failure it records the error and returns a default
// SemVer instead of dereferencing a failed result, so the calling test runs on and may report
// further mismatches that stem from the same bad text.
SemVer parsed(std::string_view text) {
  auto result = SemVer::parse(text);
  EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().describe());
  return result.ok() ? *result : SemVer{};
}

TEST(SemVerTest, ValidVersionsPrintBackIdentically) {
  // Each text must come back byte for byte, so any normalising, such as dropping zeros from build
  // identifiers, would show. The numeric parts reach up to 18446744073709551615, the largest
  // unsigned 64-bit value.
  const char* const cases[] = {
      "0.0.0",
      "0.0.8",
      "1.2.3",
      "10.20.30",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.1+001",
      "1.0.0+20130313144700",
      "1.0.0-beta+exp.sha.5114f85",
      "1.0.0+21AF26D3----117B344092BD",
      "1.0.0-0.3.7",
      "1.0.0-x.7.z.92",
      "1.0.0-x-y-z.--",
      "1.0.0--",
      "1.0.0-0",
      "1.0.0-0A.is.legal",
      "1.0.0-00a",              // text, so a leading zero is fine
      "1.0.0+0.00.001",         // build identifiers may have leading zeros
      "1.0.0-alpha-a.b-c-somethinglong+build.1-aef.1-its-okay",
      "1.0.0-rc.1+build.1",
      "18446744073709551615.18446744073709551615.18446744073709551615",
      "1.0.0-18446744073709551615",
  };
  for (const char* text : cases) {
    auto result = SemVer::parse(text);
    // gtest evaluates the streamed operands only when the assertion fails, so error() is asked for
    // only when there is an error.
    ASSERT_TRUE(result.ok()) << text << ": " << result.error().describe();
    EXPECT_EQ(result->toString(), text);
  }
}

TEST(SemVerTest, ParsesIntoFieldsAndTellsNumbersFromText) {
  // The pre-release part ends at the "+", so the hyphen in "exp-1" belongs to a build identifier.
  // An identifier made only of digits becomes a number, as 7 and 0 do; "0a" and "--" stay text.
  const SemVer version = parsed("12.34.56-alpha.7.0a.--.0+001.exp-1");
  EXPECT_EQ(version.major, 12u);
  EXPECT_EQ(version.minor, 34u);
  EXPECT_EQ(version.patch, 56u);
  const std::vector<PreReleaseId> pre = {std::string("alpha"), std::uint64_t{7}, std::string("0a"),
                                         std::string("--"), std::uint64_t{0}};
  EXPECT_EQ(version.preRelease, pre);
  // Build identifiers are compared directly because SemVer equality ignores them. They stay text,
  // so "001" keeps its zeros.
  EXPECT_EQ(version.build, (std::vector<std::string>{"001", "exp-1"}));

  const SemVer huge = parsed("18446744073709551615.0.1");
  EXPECT_EQ(huge.major, 18446744073709551615u);
}

TEST(SemVerTest, RejectsTextOutsideTheGrammarAndSaysWhy) {
  struct Case {
    std::string_view text;
    std::string_view reason;  // must appear in the error text
  };
  using namespace std::string_view_literals;
  // Offsets count bytes from 0, while identifiers are numbered from 1: in "1.2.3+a+b" the second
  // "+" is at offset 7, and in "1.2.3-alpha." the empty identifier is number 2. The case with a
  // zero byte needs the sv suffix, because a view made from a plain literal would end at that
  // byte.
  const Case cases[] = {
      {"", "empty"},
      {"1", "three numeric parts"},
      {"1.2", "three numeric parts"},
      {"1.2.3.4", "three numeric parts"},
      {"-1.2.3", "three numeric parts"},
      {"+1.2.3", "three numeric parts"},
      {"1..3", "minor version is empty"},
      {".1.2", "major version is empty"},
      {"1.2.", "patch version is empty"},
      {"01.1.1", "major version `01` has a leading zero"},
      {"1.01.1", "minor version `01` has a leading zero"},
      {"1.1.00", "patch version `00` has a leading zero"},
      {"a.b.c", "major version `a` is not a number"},
      {"1.2.3a", "patch version `3a` is not a number"},
      {"v1.2.3", "leading `v`"},
      {"V1.2.3", "leading `v`"},
      {" 1.2.3", "whitespace at offset 0"},
      {"1.2.3 ", "whitespace at offset 5"},
      {"1.2 .3", "whitespace at offset 3"},
      {"1.2.3\n", "whitespace at offset 5"},
      {"1.2.3-rc 1", "whitespace at offset 8"},
      {"1.2.3-", "pre-release identifier 1 is empty"},
      {"1.2.3-+b", "pre-release identifier 1 is empty"},
      {"1.2.3-.alpha", "pre-release identifier 1 is empty"},
      {"1.2.3-alpha.", "pre-release identifier 2 is empty"},
      {"1.2.3-alpha..1", "pre-release identifier 2 is empty"},
      {"1.2.3-01", "numeric pre-release identifier `01` has a leading zero"},
      {"1.2.3-alpha.00", "numeric pre-release identifier `00` has a leading zero"},
      {"1.2.3+", "build identifier 1 is empty"},
      {"1.2.3+a..b", "build identifier 2 is empty"},
      {"1.2.3+a.", "build identifier 2 is empty"},
      {"1.2.3+a+b", "a second `+` at offset 7"},
      {"1.2.3-alpha_beta", "character `_` at offset 11"},
      {"1.2.3+build!", "character `!` at offset 11"},
      {"1.2.3-\xc3\xa9", "character `\\xc3` at offset 6"},
      {"1.2.3-a\0b"sv, "character `\\x00` at offset 7"},
      {"18446744073709551616.0.0", "major version `18446744073709551616` does not fit in 64 bits"},
      {"0.99999999999999999999999.0", "minor version `99999999999999999999999` does not fit"},
      {"1.0.0-18446744073709551616", "pre-release identifier `18446744073709551616` does not fit"},
  };
  for (const auto& [text, reason] : cases) {
    auto result = SemVer::parse(text);
    // The loop stops at the first text wrongly accepted, since error() below needs a failed
    // result. The accepted version is printed only in that case.
    ASSERT_FALSE(result.ok()) << "accepted `" << text << "` as " << result->toString();
    const std::string message = result.error().describe();
    // rfind with position 0 can match only at the start, so this requires the message to begin
    // with the prefix; the reason may stand anywhere in it.
    EXPECT_EQ(message.rfind("invalid semantic version `", 0), 0u) << message;
    EXPECT_NE(message.find(reason), std::string::npos) << message;
  }
}

TEST(SemVerTest, ErrorTextIsBoundedAndEscaped) {
  // An escape byte comes early and 100000 letters follow, so the message must both shorten the
  // quoted text and escape it. The start of the text is what has to survive, as the last check
  // shows.
  const std::string hostile = "1.2.3-\x1b[31m" + std::string(100000, 'a');
  auto result = SemVer::parse(hostile);
  ASSERT_FALSE(result.ok());
  const std::string message = result.error().describe();
  EXPECT_LT(message.size(), 300u) << message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  EXPECT_NE(message.find("`1.2.3-\\x1b[31maaaa"), std::string::npos) << message;
}

// Each version ranks strictly below every later one in its chain, and each
// equals itself: checking all pairs, not just neighbours, also catches an
// ordering that is not transitive.
void expectStrictlyAscending(const std::vector<std::string_view>& chain) {
  std::vector<SemVer> versions;
  for (const auto text : chain) versions.push_back(parsed(text));
  for (std::size_t i = 0; i < versions.size(); ++i) {
    EXPECT_EQ(versions[i], versions[i]);
    // A chain of 8 versions gives 28 pairs. Each is checked with <, > and !=, in both directions,
    // so the operators must agree with one another as well as with the chain.
    for (std::size_t j = i + 1; j < versions.size(); ++j) {
      EXPECT_LT(versions[i], versions[j]);
      EXPECT_GT(versions[j], versions[i]);
      EXPECT_NE(versions[i], versions[j]);
    }
  }
}

TEST(SemVerTest, PrecedenceFollowsTheStandardsExample) {
  // Each step shows one rule: "alpha" is below "alpha.1" because it runs out of identifiers first,
  // "alpha.1" below "alpha.beta" because numbers rank below text, "beta.2" below "beta.11" because
  // 2 is less than 11, and "rc.1" below the plain release.
  expectStrictlyAscending({"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"});
}

// In the last chain "rc.a" ranks below "rc1" because identifiers are compared one at a time: "rc"
// is already less than "rc1", and the "a" after it is not reached.
TEST(SemVerTest, PrecedenceComparesNumbersNumericallyAndTextByAscii) {
  // Core parts are numbers, not strings: 9 < 10.
  expectStrictlyAscending({"0.0.0", "0.0.9", "0.0.10", "0.1.0", "0.9.99", "0.10.0", "1.0.0",
                           "2.0.0", "2.1.0", "2.1.1", "10.0.0", "18446744073709551615.0.0"});
  // Numeric identifiers rank below text; text compares byte-wise in ASCII,
  // so upper case before lower case and "-" before digits.
  expectStrictlyAscending({"1.0.0-0", "1.0.0-2", "1.0.0-10", "1.0.0-18446744073709551615",
                           "1.0.0--", "1.0.0-0a", "1.0.0-1a", "1.0.0-RC", "1.0.0-rc", "1.0.0-rc.0",
                           "1.0.0-rc.0.0", "1.0.0-rc.1", "1.0.0-rc.a", "1.0.0-rc1"});
}

TEST(SemVerTest, BuildMetadataDoesNotAffectPrecedence) {
  const SemVer plain = parsed("1.0.0-rc.1");
  const SemVer first = parsed("1.0.0-rc.1+build.1");
  const SemVer second = parsed("1.0.0-rc.1+build.2");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, plain);
  // The three-way result has to agree with ==, or sorting and equality would treat the same two
  // versions differently.
  EXPECT_TRUE((first <=> second) == 0);
  EXPECT_FALSE(first < second || second < first);
  // Equal versions can still print differently, so equality must not be taken to mean identical
  // text.
  EXPECT_NE(first.toString(), second.toString());
  // The pre-release decides here: a candidate stays below the release although its build
  // identifier, build.1, would sort after build.0.
  EXPECT_LT(first, parsed("1.0.0+build.0"));
}

}  // namespace
}  // namespace qovin
