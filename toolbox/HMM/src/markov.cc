/*
 * Turns a state sequence into a matrix of transition shares, and uses such a matrix to carry state
 * probabilities forward by one frame.
 */
#include "markov.h"

#include <limits>

namespace NV {

std::vector<float> transitionFrequencies(const std::vector<int> &states, std::size_t n, float threshold) {
   std::vector<float> m(n * n, 0.0f);
   std::vector<int> leaving(n, 0);
   for (std::size_t t = 0; t + 1 < states.size(); t++) {
      const std::size_t from = states[t];
      m[states[t + 1] * n + from] += 1;
      leaving[from]++;
   }
   for (std::size_t i = 0; i < n; i++)
      for (std::size_t j = 0; j < n; j++) {
         float &entry = m[i * n + j];
         entry = entry / static_cast<float>(leaving[j]);
         // NaN fails this comparison, so it survives the threshold.
         if (threshold > entry) entry = threshold;
      }
   return m;
}

// out must not overlap previous, which is still read after out[i] has been written.
void filterStates(const float *previous, const float *matrix, const float *likelihoods, std::size_t n, float *out) {
   for (std::size_t i = 0; i < n; i++) {
      if (!previous) {
         out[i] = 1;
         continue;
      }
      out[i] = 0;
      for (std::size_t j = 0; j < n; j++) out[i] = previous[j] * matrix[i * n + j] + out[i];
   }
   const float tiny = std::numeric_limits<float>::min();
   // Starting above 0 keeps 1 / s finite when every product is 0; each state then gets tiny / (10
   // * tiny) = 0.1.
   float s = 10 * tiny;
   for (std::size_t i = 0; i < n; i++) {
      out[i] = likelihoods[i] * out[i];
      s = s + out[i];
   }
   s = 1 / s;
   for (std::size_t i = 0; i < n; i++) out[i] = (out[i] + tiny) * s;
}

}  // namespace NV
