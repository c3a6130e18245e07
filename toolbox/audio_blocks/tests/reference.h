#ifndef NV_AUDIO_TEST_REFERENCE_H
#define NV_AUDIO_TEST_REFERENCE_H

// Audio test signals beside the shared reference checks.

#include <vector>

#include "python_reference.h"

namespace NV::test {

// A stable (minimum-phase) predictor 1, a[1], ..., a[order], stepped up in
// double from reflection coefficients drawn inside (-bound, bound).
inline std::vector<float> stablePredictor(int order, float bound, unsigned seed) {
   const std::vector<float> k = noise(static_cast<std::size_t>(order), bound, seed);
   std::vector<double> a{1.0};
   for (int i = 0; i < order; ++i) {
      std::vector<double> next(a);
      next.push_back(0.0);
      for (int j = 1; j <= i + 1; ++j) next[j] += k[i] * a[i + 1 - j];
      a = next;
   }
   return {a.begin(), a.end()};
}

}  // namespace NV::test

#endif
