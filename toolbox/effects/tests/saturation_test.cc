/*
 * Checks the saturation curves twice: at chosen points, including extreme ratios and NaN, and over
 * noise against a reference computed in Python. The first test calls the curves sample by sample,
 * the second goes through saturateFrame().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "python_reference.h"
#include "saturation.h"

using namespace NV;
using namespace NV::test;

TEST(Saturation, KnownValues) {
   const float inf = std::numeric_limits<float>::infinity();
   // The soft4 rows at the end take x / T to 2e30, to minus infinity and, with a tiny T, to 1e5.
   // For the infinite sample the direct form would divide infinity by infinity and give NaN.
   const struct {
      SaturationKind kind;
      float x, T, y;
   } cases[] = {
       {SaturationKind::hard, 2, 1, 1},
       {SaturationKind::tanh, 2, 1, 0.9640276f},
       {SaturationKind::atan, 2, 1, 0.7048328f},
       {SaturationKind::soft4, 2, 1, 2 / std::pow(17.0f, 0.25f)},
       {SaturationKind::hard, -5, 2, -2},
       {SaturationKind::hard, 1.5f, 2, 1.5f},
       {SaturationKind::tanh, 0, 3, 0},
       // Far beyond the threshold the smooth curves reach it.
       {SaturationKind::soft4, 1e30f, 0.5f, 0.5f},
       {SaturationKind::soft4, -inf, 0.5f, -0.5f},
       {SaturationKind::soft4, 1e-30f, 1e-35f, 1e-35f},
       {SaturationKind::tanh, -inf, 2, -2},
   };
   for (const auto &c : cases) {
      EXPECT_FLOAT_EQ(saturate(c.kind, c.x, c.T), c.y) << static_cast<int>(c.kind) << " " << c.x << " " << c.T;
   }
   // NaN is unequal even to itself, so it cannot stand in the table above.
   EXPECT_TRUE(std::isnan(saturateHard(std::numeric_limits<float>::quiet_NaN(), 1)));
   EXPECT_TRUE(std::isnan(saturateSoft4(std::numeric_limits<float>::quiet_NaN(), 1)));
}

// Every curve against numpy in float64 over a range well past the threshold.
TEST(Saturation, CurvesAgreeWithNumpy) {
   // Samples reach up to 48 times the smallest threshold and 4 times the largest.
   const std::vector<float> x = noise(4000, 12.0f, 11);
   const struct {
      SaturationKind kind;
      const char *name;
   } kinds[] = {{SaturationKind::hard, "hard"},
                {SaturationKind::tanh, "tanh"},
                {SaturationKind::atan, "atan"},
                {SaturationKind::soft4, "soft4"}};
   for (const auto &k : kinds) {
      for (const float T : {0.25f, 1.0f, 3.0f}) {
         SCOPED_TRACE(std::string(k.name) + " T=" + std::to_string(T));
         std::vector<float> y(x.size());
         saturateFrame(k.kind, T, x, y);
         // std::to_string writes six decimals, which hold 0.25, 1 and 3 exactly. A threshold that
         // needs more digits would reach the script rounded.
         const std::vector<double> expected = pythonReference("saturate", {k.name, std::to_string(T)}, x);
         ASSERT_EQ(expected.size(), x.size());
         for (std::size_t i = 0; i < x.size(); ++i) {
            // The tolerance grows with T, as the outputs and their rounding errors do. The bound
            // below has none: rounding must not lift a sample past T.
            ASSERT_NEAR(y[i], expected[i], 2e-7 * T) << "x = " << x[i];
            ASSERT_LE(std::fabs(y[i]), T) << "x = " << x[i];
         }
      }
   }
}
