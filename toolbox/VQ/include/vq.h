#ifndef NV_VQ_H
#define NV_VQ_H

#include <string>

#include "Object.h"

namespace NV {

// A quantiser: maps a vector of `length` floats to a class number.
class VQ : public Object {
 public:
   // Codeword first, quantised vector second.
   typedef float (*DistanceFunction)(const float *a, const float *b, int n);

 protected:
   DistanceFunction dist;
   int length;

 public:
   explicit VQ(DistanceFunction _dist) : dist(_dist), length(0) {}
   VQ(const VQ &) = default;
   VQ &operator=(const VQ &) = default;

   virtual int nbClasses() const = 0;
   virtual int getClassID(const float *x, float *d) const = 0;
   // Why the quantiser cannot be applied to vectors of `length` floats (no
   // means, a codeword of another length), or empty when it can. Models read
   // from text are not checked otherwise.
   virtual std::string fault() const = 0;

   // Squared Euclidean distance (no square root).
   static float euclidian(const float *a, const float *b, int n);

   int getLength() const { return length; }
};

}  // namespace NV

#endif
