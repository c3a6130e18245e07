#ifndef NV_CELL_H
#define NV_CELL_H

#include <istream>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "Object.h"

namespace NV {

// -x ln x, and 0 at 0.
double entropy_funct(double x);

// One node of a binary decision tree over frames, grown so that each split
// leaves the classes on its two sides as unmixed as possible. The root
// stands for the whole tree; a frame's code is the number of its leaf.
class Cell : public Object {
 public:
   // A training pattern: its class label and its frame's first value.
   using Pattern = std::pair<int, float *>;

 private:
   int dimension = 0;
   int numberClasses = 0;
   bool terminal = true;
   std::unique_ptr<Cell> first;   // element below the threshold
   std::unique_ptr<Cell> second;  // all others
   float threshold = 0;
   int splitDimension = 0;
   int cellID = -1;

 public:
   Cell() = default;
   Cell(int _dimension, int _numberClasses) : dimension(_dimension), numberClasses(_numberClasses) {}

   int getDimension() const { return dimension; }
   int getNumberClasses() const { return numberClasses; }
   bool isTerminal() const { return terminal; }
   const Cell *getFirst() const { return first.get(); }
   const Cell *getSecond() const { return second.get(); }
   float getThreshold() const { return threshold; }
   int getSplitDimension() const { return splitDimension; }
   int getCellID() const { return cellID; }

   // Labels must lie below numberClasses and frames hold dimension values.
   void recursiveSplit(const std::vector<Pattern> &list, int levels);
   void split(const std::vector<Pattern> &list, int &bestDimension, float &bestThreshold);
   void findThreshold(const std::vector<Pattern> &list, int d, float &threshold, float &score);

   int setNumbering(int start);
   // frame holds at least dimension values.
   int belongs(const float *frame) const;
   // Adds one to counts at each frame's leaf number; leaves numbered outside
   // counts are not counted.
   void calcTemplate(const std::vector<float *> &frames, std::vector<int> &counts) const;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, Cell &cell);

}  // namespace NV

#endif
