#ifndef NV_CELL_H
#define NV_CELL_H

#include <istream>
#include <ostream>
#include <utility>
#include <vector>

#include "split_node.h"

namespace NV {

// -x ln x, and 0 at 0.
double entropy_funct(double x);

// One node of a binary decision tree over frames, grown so that each split
// leaves the classes on its two sides as unmixed as possible. The root
// stands for the whole tree; a frame's code is the number of its leaf.
class Cell : public SplitNode<Cell> {
 public:
   // A training pattern: its class label and its frame's first value.
   using Pattern = std::pair<int, float *>;

 private:
   int dimension = 0;
   int numberClasses = 0;

 public:
   Cell() = default;
   Cell(int _dimension, int _numberClasses) : dimension(_dimension), numberClasses(_numberClasses) {}

   int getDimension() const { return dimension; }
   int getNumberClasses() const { return numberClasses; }

   // Labels must lie below numberClasses and frames hold dimension values.
   void recursiveSplit(const std::vector<Pattern> &list, int levels);
   void split(const std::vector<Pattern> &list, int &bestDimension, float &bestThreshold);
   void findThreshold(const std::vector<Pattern> &list, int d, float &threshold, float &score);

   // frame holds at least dimension values.
   int belongs(const float *frame) const { return leafOf(frame).cellID; }
   // Adds one to counts at each frame's leaf number; leaves numbered outside
   // counts are not counted.
   void calcTemplate(const std::vector<float *> &frames, std::vector<int> &counts) const;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, Cell &cell);

}  // namespace NV

#endif
