#ifndef NV_VQ_TREE_SPLIT_H
#define NV_VQ_TREE_SPLIT_H

// What the decision trees share when they grow: the median of one element as
// the threshold of a split, and the choice of the best-scoring element.

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace NV {

// Element d of the n frames at positions 0..n-1 of frames (through frameOf),
// sorted; the value at n / 2, the upper middle one for even n; 0 when n is 0.
template <class List, class FrameOf>
float medianThreshold(const List &frames, int d, FrameOf frameOf) {
   if (frames.empty()) return 0;
   std::vector<float> values;
   values.reserve(frames.size());
   for (const auto &f : frames) values.push_back(frameOf(f)[d]);
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// Keeps the best-scoring split of those offered in turn. A score equal to the
// best replaces it by lot, so that each of k tied elements is kept with
// chance 1/k; a score that is not a number is never kept.
class SplitChoice {
   float bestScore = -std::numeric_limits<float>::max();
   int ties = 0;

 public:
   int dimension = 0;
   float threshold = 0;

   // Answers whether the score tied with the best.
   bool offer(int d, float t, float score) {
      bool take = false;
      const bool tie = score == bestScore;
      if (score > bestScore) {
         take = true;
         ties = 0;
      }
      if (tie) {
         ties++;
         take = rand() % ties == 0;
      }
      if (take) {
         bestScore = score;
         dimension = d;
         threshold = t;
      }
      return tie;
   }
};

}  // namespace NV

#endif
