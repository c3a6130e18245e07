#ifndef NV_BENCH_CLUSTERED_FRAMES_H
#define NV_BENCH_CLUSTERED_FRAMES_H

// Speech-feature-like test data: frames around k random centres, frame f
// around centre f % k, the same for every run (seed 42).

#include <cstddef>
#include <random>
#include <vector>

struct ClusteredFrames {
   std::vector<float> frames;  // n frames of dim floats, one after the other
   std::vector<float *> pointers;
};

// Centres are uniform in [-10, 10]; the spread around a centre, drawn per
// centre and dimension after all the centres, scales unit normal noise.
inline ClusteredFrames clusteredFrames(int n, int dim, int k, float (*spread)(std::mt19937 &)) {
   ClusteredFrames made;
   std::mt19937 gen(42);
   std::normal_distribution<float> noise(0, 1);
   std::uniform_real_distribution<float> centre(-10, 10);
   std::vector<float> centres(static_cast<std::size_t>(k) * dim), spreads(centres.size());
   for (float &v : centres) v = centre(gen);
   for (float &v : spreads) v = spread(gen);
   made.frames.resize(static_cast<std::size_t>(n) * dim);
   for (int f = 0; f < n; f++)
      for (int j = 0; j < dim; j++) {
         const std::size_t c = static_cast<std::size_t>(f % k) * dim + j;
         made.frames[static_cast<std::size_t>(f) * dim + j] = centres[c] + spreads[c] * noise(gen);
      }
   for (int f = 0; f < n; f++) made.pointers.push_back(made.frames.data() + static_cast<std::size_t>(f) * dim);
   return made;
}

// The same spread, 2, around every centre.
inline float evenSpread(std::mt19937 &) { return 2; }

#endif
