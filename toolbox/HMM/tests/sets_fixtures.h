#ifndef NV_HMM_SETS_FIXTURES_H
#define NV_HMM_SETS_FIXTURES_H

#include <sstream>
#include <string>
#include <vector>

#include "sets.h"

namespace NV::test {

inline RCPtr<Gaussian> newGaussian(int dimension) { return new Gaussian(dimension, NewDiagonalCovariance); }

// A Gaussian of dimension 2 in ID form.
inline RCPtr<Gaussian> gaussianNaming(int meanID, int covarianceID) {
   RCPtr<Gaussian> gaussian(new Gaussian);
   std::istringstream("<Gaussian <dimension 2> <meanID " + std::to_string(meanID) + "> <covarianceID " +
                      std::to_string(covarianceID) + "> >") >>
       *gaussian;
   return gaussian;
}

// A covariance of dimension 2 with the given diagonal.
inline RCPtr<Covariance> covariance2(double a, double b) {
   RCPtr<Covariance> cov(new DiagonalCovariance(2));
   (*cov)[0] = a;
   (*cov)[1] = b;
   return cov;
}

// A mixture of dimension 2 in ID form, naming the given Gaussians.
inline RCPtr<GMM> mixtureNaming(const std::vector<int> &ids) {
   std::ostringstream text;
   text << "<GMM <nb_gaussians " << ids.size() << "> <dimensions 2> <apriori <Vector";
   for (std::size_t k = 0; k < ids.size(); k++) text << " 1";
   text << " > > <gaussianIDs <Vector";
   for (int id : ids) text << " " << id;
   text << " > > >";
   RCPtr<GMM> gmm(new GMM);
   std::istringstream in(text.str());
   in >> *gmm;
   return gmm;
}

// A mixture holding the set's Gaussians with those IDs, by handle.
inline RCPtr<GMM> mixtureOf(const GaussianSet &set, const std::vector<int> &ids) {
   RCPtr<GMM> gmm = mixtureNaming(ids);
   gmm->toPtrsUsing(set);
   return gmm;
}

}  // namespace NV::test

#endif
