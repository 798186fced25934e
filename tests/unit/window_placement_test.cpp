#include "window/window_placement.h"

#include <gtest/gtest.h>

namespace qovin {
namespace {

TEST(WindowPlacement, CentresTheClientAreaWithTruncatingDivision) {
  struct Case {
    PhysicalPosition monitorPosition;
    PhysicalSize monitorSize;
    PhysicalSize client;
    PhysicalPosition expected;
  };
  const Case cases[] = {
      {{0, 0}, {1920, 1080}, {1440, 900}, {240, 90}},
      {{0, 0}, {1921, 1081}, {1440, 900}, {240, 90}},       // odd remainders are dropped
      {{1920, -200}, {2560, 1440}, {2160, 1350}, {2120, -155}},  // a monitor left-above the primary
      {{0, 0}, {1000, 800}, {1441, 1001}, {-220, -100}},     // larger than the monitor: toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centredOuterPosition(c.monitorPosition, c.monitorSize, c.client), c.expected)
        << c.monitorSize.width << "x" << c.monitorSize.height << " / " << c.client.width;
  }
}

}  // namespace
}  // namespace qovin
