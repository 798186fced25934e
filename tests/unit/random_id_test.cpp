#include "base/random_id.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace qovin {
namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

int hexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

constexpr std::size_t kVersionPosition = 14;
constexpr std::size_t kVariantPosition = 19;

TEST(RandomIdTest, UuidLayoutFromKnownBytes) {
  std::array<std::uint8_t, 16> counting{};
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, 16> ones{};
  ones.fill(0xFF);

  // Byte order is kept, and only the version nibble and the top two variant
  // bits are forced, whatever the input holds there.
  EXPECT_EQ(uuidV4FromBytes({}), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(uuidV4FromBytes(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuidV4FromBytes(counting), "00010203-0405-4607-8809-0a0b0c0d0e0f");
}

TEST(RandomIdTest, RandomUuidsAreWellFormedDistinctAndUseEveryDigit) {
  constexpr int kDraws = 10000;
  std::unordered_set<std::string> seen;
  // Which hex values each position has shown, as a bit set per position.
  std::array<std::bitset<16>, 36> valuesAt{};
  for (int draw = 0; draw < kDraws; ++draw) {
    auto uuid = randomUuidV4();
    ASSERT_TRUE(uuid.ok()) << uuid.error().describe();
    const std::string& text = *uuid;
    ASSERT_EQ(text.size(), 36u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (isHyphenPosition(i)) {
        ASSERT_EQ(text[i], '-') << text;
      } else {
        ASSERT_TRUE(isLowerHex(text[i])) << text;
        valuesAt[i].set(static_cast<std::size_t>(hexValue(text[i])));
      }
    }
    ASSERT_EQ(text[kVersionPosition], '4') << text;
    ASSERT_NE(std::string("89ab").find(text[kVariantPosition]), std::string::npos) << text;
    seen.insert(text);
  }
  // 122 random bits: a repeat among 10^4 draws has a chance near 10^-29.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws));

  // A given hex digit misses one free position in all 10^4 draws with chance
  // (15/16)^10000, about 10^-280, so every free position must show all 16
  // values; a stuck or biased bit anywhere shows up as a missing value.
  for (std::size_t i = 0; i < valuesAt.size(); ++i) {
    if (isHyphenPosition(i) || i == kVersionPosition) continue;
    const std::size_t expected = i == kVariantPosition ? 4 : 16;
    EXPECT_EQ(valuesAt[i].count(), expected) << "position " << i;
  }
}

TEST(RandomIdTest, RandomU32UsesAllBits) {
  constexpr int kDraws = 8000;
  std::array<int, 32> ones{};
  for (int draw = 0; draw < kDraws; ++draw) {
    auto value = randomU32();
    ASSERT_TRUE(value.ok()) << value.error().describe();
    for (int bit = 0; bit < 32; ++bit) ones[bit] += (*value >> bit) & 1u;
  }
  // Each count is Binomial(8000, 1/2): mean 4000, deviation about 45. The
  // bounds lie 22 deviations out, beyond any chance of a false alarm, yet a
  // generator that drops or fixes a bit (a 31-bit rand(), a truncated cast)
  // lands far outside them.
  for (int bit = 0; bit < 32; ++bit) {
    EXPECT_GT(ones[bit], 3000) << "bit " << bit;
    EXPECT_LT(ones[bit], 5000) << "bit " << bit;
  }
}

TEST(RandomIdTest, RandomU32FromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kDrawsPerThread = 1000;
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  std::vector<std::string> failures(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kDrawsPerThread; ++i) {
          auto value = randomU32();
          if (!value) {
            failures[t] = value.error().describe();
            return;
          }
          drawn[t].push_back(*value);
        }
      });
    }
  }
  std::unordered_set<std::uint32_t> distinct;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(failures[t], "") << "thread " << t;
    ASSERT_EQ(drawn[t].size(), static_cast<std::size_t>(kDrawsPerThread));
    distinct.insert(drawn[t].begin(), drawn[t].end());
  }
  // "No duplicates at all" would be unsound: 8000 draws of 32 bits repeat a
  // value with chance about 0.7%. The number of repeats is close to Poisson
  // with mean 8000^2 / 2^33 = 0.0075, so five or more has a chance near
  // 2e-13. Threads sharing a seed, or a generator corrupted by a race, repeat
  // hundreds of values instead.
  const std::size_t repeats = kThreads * kDrawsPerThread - distinct.size();
  EXPECT_LE(repeats, 4u);
}

TEST(RandomIdTest, UnavailableSourceIsAnErrorValue) {
  const char* const tokens[] = {"no-such-source", "/nonexistent/random-device"};
  auto device = random_id_detail::openSystemSource(tokens);
  ASSERT_FALSE(device.ok());
  const std::string message = device.error().describe();
  EXPECT_NE(message.find("no system random source"), std::string::npos) << message;
  EXPECT_NE(message.find("no-such-source"), std::string::npos) << message;
  EXPECT_NE(message.find("/nonexistent/random-device"), std::string::npos) << message;

  EXPECT_FALSE(random_id_detail::openSystemSource({}).ok());
}

}  // namespace
}  // namespace qovin
