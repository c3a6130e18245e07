#ifndef NV_MEAN_H
#define NV_MEAN_H

#include <istream>
#include <ostream>

#include "Vector.h"

namespace NV {

// A Gaussian's mean. In accumulate mode (0) the elements are the sums of the
// frames seen; toReal turns them into the mean (mode 1).
class Mean : public Vector<double> {
 protected:
   int mode;
   int accum_count;
   int dimension;

 public:
   Mean() : mode(0), accum_count(0), dimension(0) {}
   Mean(int n, const double &v) : Vector<double>(n, v), mode(0), accum_count(0), dimension(n) {}
   Mean(const Mean &other) = default;
   ~Mean() override = default;

   // A Mean is not a pooled vector: it must never be recycled as one.
   void destroy() override { delete this; }

   void accumFrame(const float *frame);
   void resetToAccum();
   void toReal();
   int getAccum() const { return accum_count; }
   int getMode() const { return mode; }
   int getDimension() const { return dimension; }

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, Mean &mean);

}  // namespace NV

#endif
