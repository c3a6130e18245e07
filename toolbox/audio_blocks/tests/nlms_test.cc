#include <gtest/gtest.h>

#include <vector>

#include "dsp_mean.h"
#include "dsp_nlms.h"

using namespace NV::dsp;

namespace {

struct Filtered {
   std::vector<float> y, weights;
   float power;
};

// Filters x after `history`, from the given weights and power.
Filtered filtered(std::vector<float> history, const std::vector<float> &x, const std::vector<float> &ref,
             std::vector<float> weights, NlmsSettings settings, float power = kNlmsInitialPower) {
   history.insert(history.end(), x.begin(), x.end());
   Filtered run{std::vector<float>(x.size()), weights, power};
   nlmsFilter(history, ref, run.y, run.weights, run.power, settings);
   return run;
}

}  // namespace

// Small cases worked by hand: one tap (y = x w), the step without
// normalisation (POWER 0), and the history feeding the first samples.
TEST(NlmsFilter, HandWorkedCases) {
   const struct {
      std::vector<float> history, x, ref, weights;
      NlmsSettings settings;
      std::vector<float> y, finalWeights;
   } cases[] = {
       // P = x^2 with BETA 1: mu = 0.5 * 1 / 1, then err = 0.
       {{}, {1, 2}, {1, 1}, {0}, {0.5f, 1.0f, 1.0f}, {0, 1}, {0.5f}},
       // mu = ALPHA err whatever the power.
       {{}, {2, 2}, {1, 1}, {0}, {0.1f, 0.5f, 0.0f}, {0, 0.4f}, {0.32f}},
       // No step: y = x + 0.5 x_prev, the first from the history.
       {{4}, {1, 2}, {0, 0}, {1, 0.5f}, {0.0f, 0.5f, 1.0f}, {3, 2.5f}, {1, 0.5f}},
   };
   for (const auto &c : cases) {
      const Filtered run = filtered(c.history, c.x, c.ref, c.weights, c.settings);
      ASSERT_EQ(run.y.size(), c.y.size());
      for (std::size_t i = 0; i < c.y.size(); ++i) EXPECT_FLOAT_EQ(run.y[i], c.y[i]) << i;
      for (std::size_t m = 0; m < c.finalWeights.size(); ++m) EXPECT_FLOAT_EQ(run.weights[m], c.finalWeights[m]) << m;
   }
}

// Silence shrinks the power estimate by 1 - BETA per sample, down to the
// floor and no further: the weights stay finite and unchanged.
TEST(NlmsFilter, SilenceShrinksThePowerDownToTheFloor) {
   const NlmsSettings settings{0.1f, 0.25f, 1.0f};
   const std::vector<float> zeros(1000, 0.0f), ones(1000, 1.0f);
   const Filtered ten = filtered({0, 0}, {zeros.begin(), zeros.begin() + 10}, ones, {0, 0, 0}, settings);
   float expected = kNlmsInitialPower;
   for (int i = 0; i < 10; ++i) expected = 0.75f * expected;
   EXPECT_FLOAT_EQ(ten.power, expected);
   const Filtered silence = filtered({0, 0}, zeros, ones, {0.5f, 0, 0}, settings);
   EXPECT_EQ(silence.power, kNlmsPowerFloor);
   EXPECT_EQ(silence.weights, (std::vector<float>{0.5f, 0, 0}));
   for (float v : silence.y) EXPECT_EQ(v, 0.0f);
}

TEST(WindowWeights, LeavingWeightAndMeanWeight) {
   const double d = kWindowDecay;
   const struct {
      int reach;
      double leaving, mean;
   } cases[] = {
       {1, d, (1 + d) / 2},
       {2, d * d, (1 + d + d * d) / 3},
       {4, d * d * d * d, (1 + d + d * d + d * d * d + d * d * d * d) / 5},
   };
   for (const auto &c : cases) {
      const WindowWeights w = windowWeights(c.reach);
      EXPECT_FLOAT_EQ(w.leaving, static_cast<float>(c.leaving)) << c.reach;
      EXPECT_FLOAT_EQ(w.mean, static_cast<float>(c.mean)) << c.reach;
   }
}
