/*
 * Grows, applies and stores a decision tree over labelled frames. recursiveSplit asks split for an
 * element and a threshold, split tries each element through findThreshold, and the two resulting
 * lists go to the children, which repeat this. Growing leaves cellID at -1, so setNumbering has to
 * run on the root before belongs and calcTemplate give usable codes. The text form nests each
 * child inside its parent.
 */
#include "Cell.h"

#include <cmath>
#include <iostream>

#include "tree_split.h"
#include "model_text.h"

namespace NV {

// The test for 0 keeps 0 * log(0), which is not a number, out of the sums for classes absent from
// one side.
double entropy_funct(double x) { return x == 0 ? 0 : -x * std::log(x); }

// The score is minus the class entropy of each side, weighted by that side's share of the
// patterns, so 0 is a pure split and greater is better. With labels {0, 0} above and {0, 1} below,
// the upper side adds 0 and the lower 0.5 * 0.693, which gives about -0.347.
void Cell::findThreshold(const std::vector<Pattern> &list, int d, float &_threshold, float &score) {
   _threshold = medianThreshold(list, d, [](const Pattern &p) { return p.second; });
   std::vector<int> up(numberClasses, 0), low(numberClasses, 0);
   int nUp = 0, nLow = 0;
   for (const Pattern &p : list) {
      // A value equal to the threshold counts as upper, matching recursiveSplit and leafOf.
      if (p.second[d] >= _threshold) {
         nUp++;
         up[p.first]++;
      } else {
         nLow++;
         low[p.first]++;
      }
   }
   // An empty side gives 0/0: such a split scores not-a-number and is never taken.
   const double pUp = static_cast<double>(nUp) / static_cast<double>(list.size());
   score = 0;
   for (int k = 0; k < numberClasses; k++)
      score = static_cast<float>(-pUp * entropy_funct(static_cast<double>(up[k]) / nUp) -
                                 (1 - pUp) * entropy_funct(static_cast<double>(low[k]) / nLow) + score);
}

void Cell::split(const std::vector<Pattern> &list, int &bestDimension, float &bestThreshold) {
   SplitChoice choice;
   for (int d = 0; d < dimension; d++) {
      float t, s;
      findThreshold(list, d, t, s);
      if (choice.offer(d, t, s)) std::cerr << "randomizing at " << s << " size = " << list.size() << "\n";
   }
   bestDimension = choice.dimension;
   bestThreshold = choice.threshold;
}

// Depth alone ends the growth, not purity or the number of patterns: levels 3 asks for 2 * 2 * 2 =
// 8 leaves.
void Cell::recursiveSplit(const std::vector<Pattern> &list, int levels) {
   if (levels <= 0) {
      std::cout << "LEAF: " << list.size() << std::endl;
      return;
   }
   // Writes straight into this node's own fields, which the partition below then reads.
   split(list, splitDimension, threshold);
   std::vector<Pattern> lower, upper;
   for (const Pattern &p : list) (p.second[splitDimension] < threshold ? lower : upper).push_back(p);
   first = std::make_unique<Cell>(dimension, numberClasses);
   second = std::make_unique<Cell>(dimension, numberClasses);
   // Cleared only once both children exist, as leafOf follows them without a null test.
   terminal = false;
   first->recursiveSplit(lower, levels - 1);
   second->recursiveSplit(upper, levels - 1);
}

void Cell::calcTemplate(const std::vector<float *> &frames, std::vector<int> &counts) const {
   for (const float *frame : frames) {
      const int id = belongs(frame);
      // An unnumbered leaf gives -1, so the sign is tested before the cast, which would make it a
      // huge index.
      if (id >= 0 && static_cast<std::size_t>(id) < counts.size()) counts[id]++;
   }
}

void Cell::printOn(std::ostream &out) const {
   out << "<Cell " << std::endl;
   out << "<dimension " << dimension << ">" << std::endl;
   out << "<numberClasses " << numberClasses << ">" << std::endl;
   out << "<terminal " << (terminal ? 1 : 0) << ">" << std::endl;
   if (terminal) out << "<cellID " << cellID << ">" << std::endl;
   else printSplit(out);
   out << ">" << std::endl;
}

void Cell::readFrom(std::istream &in) {
   readItems(in, "Cell", [&](const std::string &key) {
      if (key == "dimension") in >> dimension;
      else if (key == "numberClasses") in >> numberClasses;
      else return readSplitField(in, key);
      return true;
   });
   // Runs after the last item, because dimension may come later in the text than the children.
   checkSplit("Cell", dimension, [this](const Cell &child) { return child.dimension == dimension; });
}

std::istream &operator>>(std::istream &in, Cell &cell) { return readTyped(in, cell, "Cell"); }

static int Cell_registered = Object::addObjectType<Cell>("Cell", new ObjectFactory<Cell>("Cell"));

}  // namespace NV
