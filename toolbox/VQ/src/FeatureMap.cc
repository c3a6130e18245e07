/*
 * Grows, applies and stores a regression tree that answers with one of its training output frames.
 * split scores one threshold per input element through findThreshold, recursiveSplit deals the
 * pairs out to two children, and at depth zero chooseLeafFrame fills mapData, which calc later
 * copies out. Input and output lists are divided together, so index i stays a pair at each level.
 * Growing deals values equal to the threshold to either side by rand(), while calc sends them to
 * second.
 */
#include "FeatureMap.h"

#include <iostream>
#include <limits>

#include "ObjectParser.h"
#include "tree_split.h"
#include "model_text.h"

namespace NV {

void FeatureMap::findThreshold(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames, int d,
                               float &_threshold, float &score) {
   _threshold = medianThreshold(inFrames, d, [](const float *x) { return x; });
   // Sums and sums of squares per output element are enough to work out the scatter afterwards, so
   // one pass over the frames does.
   std::vector<float> upSum(outDimension, 0.0f), upSquares(outDimension, 0.0f);
   std::vector<float> lowSum(outDimension, 0.0f), lowSquares(outDimension, 0.0f);
   for (std::size_t i = 0; i < inFrames.size(); i++) {
      const float v = inFrames[i][d];
      // The random bit is drawn only on a tie. It keeps a value shared by many frames from putting
      // all of them on one side.
      const bool up = v > _threshold || (v == _threshold && (rand() & 1));
      std::vector<float> &sum = up ? upSum : lowSum;
      std::vector<float> &squares = up ? upSquares : lowSquares;
      for (int l = 0; l < outDimension; l++) {
         sum[l] += outFrames[i][l];
         squares[l] += outFrames[i][l] * outFrames[i][l];
      }
   }
   // Both sides are scattered about the total count, not their own.
   const float n = static_cast<float>(inFrames.size());
   // Each side adds its squares minus sum * sum / n. For outputs 1, 1 above and 3, 3 below, n is 4
   // and the sides give 2 - 4/4 = 1 and 18 - 36/4 = 9, in total 10. Splitting them as 1, 3 and 1,
   // 3 gives 6 + 6 = 12, so the split that separates the values scores better.
   float total = 0;
   for (int l = 0; l < outDimension; l++) {
      total += upSquares[l] - upSum[l] * upSum[l] / n;
      total += lowSquares[l] - lowSum[l] * lowSum[l] / n;
   }
   // Negated so that less scatter means a greater score, the same sense as in Cell.
   score = -total;
}

void FeatureMap::split(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames,
                       int &bestDimension, float &bestThreshold) {
   SplitChoice choice;
   for (int d = 0; d < inDimension; d++) {
      float t, s;
      findThreshold(inFrames, outFrames, d, t, s);
      choice.offer(d, t, s);
   }
   bestDimension = choice.dimension;
   bestThreshold = choice.threshold;
   std::cerr << "bestDim: " << bestDimension << " bestThreshold: " << bestThreshold << std::endl;
}

void FeatureMap::recursiveSplit(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames,
                                int levels) {
   // Only leaves choose a frame; an internal node keeps the zeros its constructor put in mapData.
   if (levels <= 0) {
      chooseLeafFrame(inFrames, outFrames);
      std::cout << "LEAF: " << inFrames.size() << std::endl;
      return;
   }
   split(inFrames, outFrames, splitDimension, threshold);
   std::vector<float *> lowIn, lowOut, upIn, upOut;
   for (std::size_t i = 0; i < inFrames.size(); i++) {
      const float v = inFrames[i][splitDimension];
      bool low = v < threshold;
      // Ties are drawn afresh here, so the two lists need not be exactly the sides that
      // findThreshold scored.
      if (v == threshold) {
         low = rand() & 1;
         if (!low) std::cout << "equal: " << splitDimension << " " << threshold << std::endl;
      }
      (low ? lowIn : upIn).push_back(inFrames[i]);
      (low ? lowOut : upOut).push_back(outFrames[i]);
   }
   first = std::make_unique<FeatureMap>(inDimension, outDimension);
   second = std::make_unique<FeatureMap>(inDimension, outDimension);
   terminal = false;
   first->recursiveSplit(lowIn, lowOut, levels - 1);
   second->recursiveSplit(upIn, upOut, levels - 1);
}

// Keeps the output frame nearest to the mean of the leaf's output frames.
void FeatureMap::chooseLeafFrame(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames) {
   const std::size_t n = inFrames.size();
   // A leaf that no frame reached keeps these zeros, and calc can still copy a full outDimension
   // values from it.
   mapData.assign(outDimension, 0.0f);
   if (n == 0) return;
   std::vector<float> mean(outDimension, 0.0f);
   for (std::size_t i = 0; i < n; i++)
      for (int l = 0; l < outDimension; l++) mean[l] += outFrames[i][l];
   for (float &m : mean) m /= static_cast<float>(n);
   float best = std::numeric_limits<float>::max(), sum = 0;
   std::size_t nearest = 0;
   for (std::size_t i = 0; i < n; i++) {
      float dist = 0;
      for (int l = 0; l < outDimension; l++) dist += (outFrames[i][l] - mean[l]) * (outFrames[i][l] - mean[l]);
      // Strictly less, so the first of equally near frames wins. Outputs 0, 1 and 5 have mean 2
      // and squared distances 4, 1 and 9, so 1 is kept. If no distance compares as less, as with
      // not-a-number, frame 0 is kept.
      if (dist < best) {
         best = dist;
         nearest = i;
      }
      sum += dist;
   }
   // Mean squared distance per output value: the example above gives 14 / 3 / 1, about 4.67.
   std::cout << "average dist = " << sum / static_cast<float>(n) / static_cast<float>(outDimension) << std::endl;
   std::copy(outFrames[nearest], outFrames[nearest] + outDimension, mapData.begin());
}

void FeatureMap::calc(const float *input, float *output) const {
   // The data are the leaf's but the count is this node's outDimension; growing hands the same
   // dimension to the children, and readFrom insists on it.
   const std::vector<float> &data = leafOf(input).mapData;
   std::copy(data.begin(), data.begin() + outDimension, output);
}

void FeatureMap::printOn(std::ostream &out) const {
   out << "<FeatureMap " << std::endl;
   out << "<inDimension " << inDimension << ">" << std::endl;
   out << "<outDimension " << outDimension << ">" << std::endl;
   out << "<terminal " << (terminal ? 1 : 0) << ">" << std::endl;
   // An internal node writes no mapData, which is why readFrom demands it of leaves only.
   if (terminal) {
      out << "<cellID " << cellID << ">" << std::endl;
      out << "<mapData " << mapData << ">" << std::endl;
   } else {
      printSplit(out);
   }
   out << ">" << std::endl;
}

void FeatureMap::readFrom(std::istream &in) {
   readItems(in, "FeatureMap", [&](const std::string &key) {
      if (key == "inDimension") in >> inDimension;
      else if (key == "outDimension") in >> outDimension;
      else if (key == "mapData") in >> mapData;
      else return readSplitField(in, key);
      return true;
   });
   // Has to precede the cast below, which would turn a negative value into a huge size.
   if (outDimension < 0) throw new ParsingException("FeatureMap::readFrom : negative outDimension");
   // calc copies outDimension values unchecked, so a leaf must hold at least that many; extra ones
   // are accepted and ignored.
   if (terminal && mapData.size() < static_cast<std::size_t>(outDimension))
      throw new ParsingException("FeatureMap::readFrom : mapData shorter than outDimension");
   // Each child went through its own readFrom while being read, so comparing one level down covers
   // the whole tree.
   checkSplit("FeatureMap", inDimension, [this](const FeatureMap &child) {
      return child.inDimension == inDimension && child.outDimension == outDimension;
   });
}

std::istream &operator>>(std::istream &in, FeatureMap &map) { return readTyped(in, map, "FeatureMap"); }

static int FeatureMap_registered =
    Object::addObjectType<FeatureMap>("FeatureMap", new ObjectFactory<FeatureMap>("FeatureMap"));

}  // namespace NV
