/*
 * Runs an adaptive filter one sample at a time: the estimate uses the weights left by the sample
 * before, and its error then adjusts power and weights in place. A caller that passes both back in
 * carries the adaptation on.
 */
#include "dsp_nlms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace NV::dsp {

void nlmsFilter(std::span<const float> extended, std::span<const float> ref, std::span<float> y,
                std::span<float> weights, float &power, const NlmsSettings &settings) {
   const std::size_t taps = weights.size();
   // With 4 weights and 10 extended samples, 7 are filtered. extended needs at least taps - 1
   // samples, since this subtraction is unsigned.
   const std::size_t n = extended.size() + 1 - taps;
   for (std::size_t i = 0; i < n; ++i) {
      // newest[-m] is the input m samples before sample i.
      const float *newest = extended.data() + i + taps - 1;
      float estimate = 0.0f;
      for (std::size_t m = 0; m < taps; ++m) estimate += *(newest - m) * weights[m];
      y[i] = estimate;
      const float err = ref[i] - estimate;
      // Updated before the step is computed, so a sudden loud sample already damps its own
      // correction.
      power = std::max(*newest * (settings.smoothing * *newest) + (1.0f - settings.smoothing) * power,
                       kNlmsPowerFloor);
      const float mu = (settings.step * err) / std::pow(power, settings.exponent);
      for (std::size_t m = 0; m < taps; ++m) weights[m] = *(newest - m) * mu + weights[m];
   }
}

}  // namespace NV::dsp
