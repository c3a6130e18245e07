#include "sets.h"

namespace NV {

void Gaussian::toIDsUsing(MeanSet &means, CovarianceSet &covariances) {
   if (!using_covarianceID) {
      covarianceID = covariances.getIDFor(covariance);
      using_covarianceID = true;
   }
   if (!using_meanID) {
      meanID = means.getIDFor(mean);
      using_meanID = true;
   }
}

// A lookup that fails leaves that part in ID form, untouched.
void Gaussian::toPtrsUsing(const MeanSet &means, const CovarianceSet &covariances) {
   if (using_covarianceID) {
      covariance = covariances.getPtrFor(covarianceID);
      using_covarianceID = false;
   }
   if (using_meanID) {
      mean = means.getPtrFor(meanID);
      using_meanID = false;
   }
}

void GMM::toIDsUsing(GaussianSet &set) {
   if (using_gaussianIDs) return;
   gaussianIDs.resize(nb_gaussians);
   for (std::size_t k = 0; k < gaussianIDs.size(); k++) gaussianIDs[k] = set.getIDFor(gaussians[k]);
   using_gaussianIDs = true;
}

// The mixture changes only once every ID has been found, so a bad ID never
// leaves it half converted. The Gaussians found must fit the mixture, as the
// reader demands of Gaussians written in full: scoring indexes their parts
// by the mixture's dimensions.
void GMM::toPtrsUsing(const GaussianSet &set) {
   if (!using_gaussianIDs) return;
   std::vector<RCPtr<Gaussian>> found(gaussianIDs.size());
   for (std::size_t k = 0; k < found.size(); k++) {
      found[k] = set.getPtrFor(gaussianIDs[k]);
      const Mean *mean = found[k]->getMean();
      const Covariance *cov = found[k]->getCovariance();
      if (!mean || !cov || mean->getDimension() != static_cast<int>(dimensions) || cov->size() != dimensions)
         throw new GeneralException("GMM::toPtrsUsing : gaussian " + std::to_string(gaussianIDs[k]) +
                                        " does not have the mixture's dimensions",
                                    __FILE__, __LINE__);
   }
   gaussians = std::move(found);
   using_gaussianIDs = false;
}

void GaussianSet::toIDs(MeanSet &means, CovarianceSet &covariances) {
   for (const RCPtr<Gaussian> &gaussian : list) gaussian->toIDsUsing(means, covariances);
}

void GaussianSet::toPtrs(const MeanSet &means, const CovarianceSet &covariances) const {
   for (const RCPtr<Gaussian> &gaussian : list) gaussian->toPtrsUsing(means, covariances);
}

// Appends to the Gaussian set, never to this one, so the loop may run over
// the list directly.
void GMMSet::toIDs(GaussianSet &gaussians) {
   for (const RCPtr<GMM> &gmm : list) gmm->toIDsUsing(gaussians);
}

void GMMSet::toPtrs(const GaussianSet &gaussians) const {
   for (const RCPtr<GMM> &gmm : list) gmm->toPtrsUsing(gaussians);
}

static int CovarianceSet_registered =
    Object::addObjectType<CovarianceSet>("CovarianceSet", new ObjectFactory<CovarianceSet>("CovarianceSet"));
static int MeanSet_registered = Object::addObjectType<MeanSet>("MeanSet", new ObjectFactory<MeanSet>("MeanSet"));
static int GaussianSet_registered =
    Object::addObjectType<GaussianSet>("GaussianSet", new ObjectFactory<GaussianSet>("GaussianSet"));
static int GMMSet_registered = Object::addObjectType<GMMSet>("GMMSet", new ObjectFactory<GMMSet>("GMMSet"));

}  // namespace NV
