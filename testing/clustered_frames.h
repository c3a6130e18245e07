#ifndef NV_CLUSTERED_FRAMES_H
#define NV_CLUSTERED_FRAMES_H

// Speech-feature-like data for tests and benchmarks: frames around k random
// centres, frame f around centre f % k, the same for every run of a seed.

#include <cstddef>
#include <random>
#include <vector>

namespace NV::test {

struct ClusteredFrames {
   std::vector<float> frames;  // n frames of dim floats, one after the other
   std::vector<float *> pointers;
   int dim = 0;

   // The frames one by one.
   std::vector<std::vector<float>> rows() const {
      std::vector<std::vector<float>> each;
      for (const float *x : pointers) each.emplace_back(x, x + dim);
      return each;
   }
};

// Centres are uniform in [-centreRange, centreRange]; the spread around a
// centre, uniform in [spreadMin, spreadMax] (drawn only when they differ),
// per centre and dimension after all the centres, scales unit normal noise.
struct ClusterShape {
   float centreRange = 10;
   float spreadMin = 2;
   float spreadMax = 2;
   unsigned seed = 42;
};

inline ClusteredFrames clusteredFrames(int n, int dim, int k, const ClusterShape &shape = {}) {
   ClusteredFrames made;
   made.dim = dim;
   std::mt19937 gen(shape.seed);
   std::normal_distribution<float> noise(0, 1);
   std::uniform_real_distribution<float> centre(-shape.centreRange, shape.centreRange);
   std::vector<float> centres(static_cast<std::size_t>(k) * dim), spreads(centres.size(), shape.spreadMin);
   for (float &v : centres) v = centre(gen);
   if (shape.spreadMax != shape.spreadMin) {
      std::uniform_real_distribution<float> spread(shape.spreadMin, shape.spreadMax);
      for (float &v : spreads) v = spread(gen);
   }
   made.frames.resize(static_cast<std::size_t>(n) * dim);
   for (int f = 0; f < n; f++)
      for (int j = 0; j < dim; j++) {
         const std::size_t c = static_cast<std::size_t>(f % k) * dim + j;
         made.frames[static_cast<std::size_t>(f) * dim + j] = centres[c] + spreads[c] * noise(gen);
      }
   for (int f = 0; f < n; f++) made.pointers.push_back(made.frames.data() + static_cast<std::size_t>(f) * dim);
   return made;
}

}  // namespace NV::test

#endif
