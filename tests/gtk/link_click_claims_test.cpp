#include <gtest/gtest.h>

#include "window/gtk/link_click_claims.h"

namespace qovin::gtk {
namespace {

using namespace std::chrono_literals;
using Clock = LinkClickClaims::Clock;

TEST(LinkClickClaims, ANavigationIsHandedOverOnlyWithAMatchingClickOfTheTopDocument) {
  const Clock::time_point t0{};
  LinkClickClaims claims;
  // Click first, then the navigation (the usual order).
  EXPECT_EQ(claims.clicked("mailto:a@example.com", "https://app.example/", t0), std::nullopt);
  EXPECT_EQ(claims.navigated("mailto:a@example.com", t0 + 10ms), "https://app.example/");
  // Each click pairs once: the same navigation again (a frame repeating it)
  // finds no click.
  EXPECT_EQ(claims.navigated("mailto:a@example.com", t0 + 20ms), std::nullopt);
  // A frame's navigation without any click waits, then expires unmatched.
  EXPECT_EQ(claims.navigated("tel:5550100", t0 + 30ms), std::nullopt);
  EXPECT_EQ(claims.clicked("tel:5550100", "https://app.example/", t0 + 30ms + LinkClickClaims::kPairingWindow + 1ms),
            std::nullopt);
  // The other order: the navigation is reported before the click.
  EXPECT_EQ(claims.navigated("tel:1234", t0 + 3s), std::nullopt);
  EXPECT_EQ(claims.clicked("tel:1234", "https://app.example/x", t0 + 3s + 5ms), "https://app.example/x");
  // A click on another address does not let this one through.
  EXPECT_EQ(claims.clicked("mailto:b@example.com", "https://app.example/", t0 + 5s), std::nullopt);
  EXPECT_EQ(claims.navigated("mailto:c@example.com", t0 + 5s), std::nullopt);
  // A click whose navigation the page cancelled expires too.
  EXPECT_EQ(claims.navigated("mailto:b@example.com", t0 + 5s + LinkClickClaims::kPairingWindow + 1ms), std::nullopt);
}

TEST(LinkClickClaims, AFloodOfUnmatchedEntriesKeepsOnlyTheNewest) {
  const Clock::time_point t0{};
  LinkClickClaims claims;
  for (int i = 0; i < 10000; ++i) (void)claims.navigated("tel:" + std::to_string(i), t0);
  EXPECT_EQ(claims.clicked("tel:0", "https://app.example/", t0), std::nullopt);
  EXPECT_EQ(claims.clicked("tel:9999", "https://app.example/", t0), "https://app.example/");
}

}  // namespace
}  // namespace qovin::gtk
