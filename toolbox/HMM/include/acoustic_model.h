#ifndef NV_ACOUSTIC_MODEL_H
#define NV_ACOUSTIC_MODEL_H

#include <istream>
#include <ostream>

#include "sets.h"

namespace NV {

// Mixtures with the parameters they share. toIDs before printing writes a
// shared parameter once; toPtrs after reading makes it one object again.
class AcousticModel : public Object {
 protected:
   CovarianceSet covariances;
   MeanSet means;
   GaussianSet gaussians;
   GMMSet gmms;

 public:
   AcousticModel() = default;

   CovarianceSet &getCovariances() { return covariances; }
   MeanSet &getMeans() { return means; }
   GaussianSet &getGaussians() { return gaussians; }
   GMMSet &getGMMs() { return gmms; }

   void toIDs();
   void toPtrs();

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, AcousticModel &model);

}  // namespace NV

#endif
