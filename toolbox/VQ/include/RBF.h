#ifndef NV_RBF_H
#define NV_RBF_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "kmeans.h"

namespace NV {

// Codebook with a diagonal inverse variance per class; its distances to the
// centres are variance-weighted, its classes still those of the codebook.
class RBF : public KMeans {
 protected:
   std::vector<std::vector<float>> covar;

 public:
   explicit RBF(DistanceFunction _dist = VQ::euclidian) : KMeans(_dist) {}
   ~RBF() override = default;

   static float mahalanobis(const float *a, const float *w, const float *b, int n);

   void calcDist(const float *x, float *out) const override;
   std::string fault() const override;
   const std::vector<float> &inverseVariances(int i) const { return covar[i]; }

   void train(int nbMeans, const std::vector<float *> &data, int length, bool binary);

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, RBF &rbf);

}  // namespace NV

#endif
