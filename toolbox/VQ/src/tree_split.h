#ifndef NV_VQ_TREE_SPLIT_H
#define NV_VQ_TREE_SPLIT_H

// What the decision trees share: the median of one element as the threshold
// of a split, the choice of the best-scoring element, and the checks on a
// split read from text.

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "BaseException.h"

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

// Refuses an internal node read from text that a frame could not be walked
// through: both children, an element within dimension, and children alike
// to their parent (alike(child)).
template <class Tree, class Alike>
void checkSplit(const std::string &className, const Tree *first, const Tree *second, int splitDimension,
                int dimension, Alike alike) {
   if (!first || !second)
      throw new ParsingException(className + "::readFrom : internal node without both children");
   if (splitDimension < 0 || splitDimension >= dimension)
      throw new ParsingException(className + "::readFrom : splitDimension outside the dimension");
   if (!alike(*first) || !alike(*second))
      throw new ParsingException(className + "::readFrom : children of other dimensions");
}

}  // namespace NV

#endif
