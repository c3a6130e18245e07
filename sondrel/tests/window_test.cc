/*
 * Pins conj_window to known values, to halves whose squares sum to one, and to writing exactly n
 * floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loc_window.h"

namespace NV {
namespace {

std::vector<float> window(int n) {
   // The spare element past n keeps -7, so a write beyond the end shows, and a negative n still
   // leaves w[0] to read.
   std::vector<float> w(static_cast<std::size_t>(std::max(n, 0)) + 1, -7.0f);
   conj_window(w.data(), n);
   return w;
}

TEST(ConjWindow, EightPointsRiseToOneAndFallBack) {
   const std::vector<float> w = window(8);
   const float expected[] = {0.0f, 0.229407f, 0.707095f, 0.973331f, 1.0f, 0.973331f, 0.707118f, 0.229407f};
   for (int i = 0; i < 8; i++) EXPECT_NEAR(w[i], expected[i], 1e-6) << i;
   EXPECT_EQ(w[8], -7.0f) << "wrote past the end";
}

TEST(ConjWindow, HalvesArePowerComplementary) {
   const std::vector<float> w = window(1024);
   EXPECT_EQ(w[0], 0.0f);
   EXPECT_EQ(w[512], 1.0f);
   for (int i = 0; i < 512; i++) EXPECT_NEAR(w[i] * w[i] + w[i + 512] * w[i + 512], 1.0, 1e-6) << i;
   // The quarters do not meet exactly: the window is slightly asymmetric.
   EXPECT_NEAR(w[256], 0.707095f, 1e-6);
   // This differs from w[256] by 0.000023, well above the tolerance, so a mirrored half would fail
   // here.
   EXPECT_NEAR(w[768], 0.707118f, 1e-6);
}

TEST(ConjWindow, NothingWrittenForEmptyLengths) {
   for (int n : {0, -3}) EXPECT_EQ(window(n)[0], -7.0f);
}

}  // namespace
}  // namespace NV
