#ifndef NV_GAUSSIAN_H
#define NV_GAUSSIAN_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "Object.h"
#include "ObjectRef.h"
#include "covariance.h"
#include "mean.h"

namespace NV {

class MeanSet;
class CovarianceSet;

// One Gaussian: a mean and a covariance held by handle, possibly shared with
// other Gaussians. In ID form it writes the parts' numbers in their sets.
class Gaussian : public Object {
 protected:
   RCPtr<Mean> mean;
   RCPtr<Covariance> covariance;
   int accum_count;
   std::uint32_t dimension;
   bool using_meanID;
   bool using_covarianceID;
   int meanID;
   int covarianceID;

 public:
   Gaussian()
       : accum_count(0), dimension(0), using_meanID(false), using_covarianceID(false), meanID(0),
         covarianceID(0) {}
   Gaussian(int _dimension, Covariance *(*factory)(int));
   // A deep copy: own mean and covariance.
   Gaussian(const Gaussian &other);
   ~Gaussian() override = default;

   void accum_frame(const float *frame);
   void reset_to_accum_mode();
   void to_real();

   double mahalanobis(const float *x) const { return covariance->mahalanobisDistance(x, &(*mean)[0]); }
   double mahalanobis(const float *x, const Covariance *cov) const {
      return cov->mahalanobisDistance(x, &(*mean)[0]);
   }

   Mean *getMean() const { return mean.get(); }
   Covariance *getCovariance() const { return covariance.get(); }
   int get_accum_count() const { return accum_count; }
   unsigned int getDimension() const { return dimension; }

   // Conversions between the parts' handles and their IDs in shared sets
   // (defined with the sets).
   void toIDsUsing(MeanSet &means, CovarianceSet &covariances);
   void toPtrsUsing(const MeanSet &means, const CovarianceSet &covariances);

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, Gaussian &gauss);

}  // namespace NV

#endif
