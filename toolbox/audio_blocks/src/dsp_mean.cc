/*
 * Keeps feature means in two ways, as a decaying sum over a sliding window and as a running
 * average of all frames so far, and subtracts them from frames. The sums are in double precision,
 * and the caller owns all state.
 */
#include "dsp_mean.h"

#include <cmath>
#include <cstddef>

namespace NV::dsp {

WindowWeights windowWeights(int reach) {
   const double leaving = std::pow(kWindowDecay, reach);
   // Closed form of the geometric series: for reach 1 it is (1 + 0.99999) / 2 = 0.999995.
   const double mean = (1.0 - std::pow(kWindowDecay, reach + 1)) / (1.0 - kWindowDecay) / (reach + 1);
   return {static_cast<float>(leaving), static_cast<float>(mean)};
}

void addFrame(std::span<double> sum, std::span<const float> frame) {
   for (std::size_t j = 0; j < sum.size(); ++j) sum[j] += frame[j];
}

void slideWindow(std::span<double> sum, std::span<const float> leaving, float leavingWeight,
                 std::span<const float> entering) {
   for (std::size_t j = 0; j < sum.size(); ++j) {
      sum[j] *= kWindowDecay;
      if (!leaving.empty()) sum[j] -= leaving[j] * leavingWeight;
      // Added after the decay, so that the new frame counts in full.
      sum[j] += entering[j];
   }
}

void subtractScaled(std::span<const float> x, std::span<const double> sum, float scale, std::span<float> y) {
   for (std::size_t j = 0; j < sum.size(); ++j) y[j] = static_cast<float>(x[j] - sum[j] * scale);
}

// Call once per frame, not per element. Starting from frames = 0 the weights are 1, 1/2, 1/3, so
// the first frame replaces the initial mean; values 2 and then 4 average to 3.
float nextAverageWeight(int &frames) {
   ++frames;
   return static_cast<float>(1.0 / frames);
}

void foldIntoMean(std::span<float> mean, std::span<const float> x, float a) {
   for (std::size_t j = 0; j < mean.size(); ++j) mean[j] = (1.0f - a) * mean[j] + x[j] * a;
}

void subtractMean(std::span<const float> x, std::span<const float> mean, std::span<float> y) {
   for (std::size_t j = 0; j < mean.size(); ++j) y[j] = x[j] - mean[j];
}

}  // namespace NV::dsp
