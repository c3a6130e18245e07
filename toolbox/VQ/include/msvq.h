#ifndef NV_MSVQ_H
#define NV_MSVQ_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "kmeans.h"

namespace NV {

// Multi-stage quantiser: stage k quantises what stages 0 to k-1 left over.
// Class numbers are mixed-radix, stage 0 most significant; each stage's radix
// is its real number of codewords (which equals its configured size unless it
// was trained by doublings), so numbers stay below nbClasses. A size without
// a stage (a short text form) counts as a digit that is always 0.
class MSVQ : public VQ {
 protected:
   std::vector<int> stagesSizes;
   std::vector<KMeans> stages;

 public:
   explicit MSVQ(DistanceFunction _dist = VQ::euclidian) : VQ(_dist) {}
   MSVQ(const std::vector<int> &_stagesSizes, DistanceFunction _dist = VQ::euclidian);
   ~MSVQ() override = default;

   int nbClasses() const override;
   // d receives the last stage's distance: the squared size of the residual.
   // Reads each stage's length of x: models read from text are checked with
   // fault() first.
   int getClassID(const float *x, float *d) const override;

   // Empty when the model can be applied to vectors of `length` floats.
   std::string fault() const override;

   int nbStages() const { return static_cast<int>(stagesSizes.size()); }
   const KMeans &stage(int k) const { return stages[k]; }
   // The number of classes of stage k, never below 1.
   int radix(int k) const;

   void train(const std::vector<float *> &data, int length, bool binary);
   // Missing trailing entries count as 0.
   int ID2Vec(const std::vector<int> &ids) const;
   std::vector<int> Vec2ID(int id) const;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, MSVQ &vq);

}  // namespace NV

#endif
