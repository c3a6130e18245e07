#ifndef NV_GMM_H
#define NV_GMM_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Object.h"
#include "ObjectRef.h"
#include "covariance.h"
#include "gaussian.h"

namespace NV {

class GMM;
class DiagGMM;
class GaussianSet;

// The result of scoring one frame: the best distance (smaller is better) and
// the Gaussian that gave it.
struct Score {
   float score;
   int gaussian;
   float *frame;
   const GMM *gmm;
   ~Score() {}
};

// Gaussian mixture. In accumulate mode (1) apriori holds frame counts; in
// real mode (0) it holds log weights and the Gaussians are ready to score.
class GMM : public Object {
 protected:
   std::vector<RCPtr<Gaussian>> gaussians;
   std::vector<float> apriori;
   std::uint32_t nb_gaussians;
   int mode;
   int nb_frames_aligned;
   std::uint32_t dimensions;
   bool using_gaussianIDs;
   std::vector<int> gaussianIDs;

 public:
   enum { REAL = 0, ACCUM = 1 };

   GMM() : nb_gaussians(0), mode(ACCUM), nb_frames_aligned(0), dimensions(1), using_gaussianIDs(false) {}
   GMM(unsigned long n, unsigned long _dimensions, Covariance *(*factory)(int));
   GMM(const GMM &) = delete;
   GMM &operator=(const GMM &) = delete;
   ~GMM() override = default;

   Score score(float *frame) const;
   std::vector<Score> score(const std::vector<float *> &frames) const;
   Score minDistance(float *frame, Covariance *cov) const;
   std::vector<Score> minDistance(const std::vector<float *> &frames) const;

   void reset_to_accum_mode();
   void accum_to_gaussian(unsigned long k, const float *frame);
   void to_real();

   // Training (frames are referenced, never copied).
   void init(const std::vector<float *> &frames);
   void kmeans2(const std::vector<float *> &frames, GMM *reference);
   void kmeans1(const std::vector<float *> &frames, int nb_iterations);
   void binary_split();
   void split1();
   void adaptMAP(const std::vector<float *> &frames, GMM *reference);

   // The packed form for fast diagonal scoring (defined with DiagGMM).
   DiagGMM *createDiagGMM() const;

   // Conversions between the Gaussian handles and their IDs in a shared set
   // (defined with the sets).
   void toIDsUsing(GaussianSet &set);
   void toPtrsUsing(const GaussianSet &set);

   // Why the mixture cannot be scored or trained as it stands (a list
   // shorter than nb_gaussians, Gaussians still in ID form); empty when it can.
   std::string fault() const;

   unsigned int getNbGaussians() const { return nb_gaussians; }
   unsigned int getDim() const { return dimensions; }
   int getMode() const { return mode; }
   int getNbFramesAligned() const { return nb_frames_aligned; }
   Gaussian &getGaussian(unsigned long k) const { return *gaussians[k]; }
   float getApriori(unsigned long k) const { return apriori[k]; }

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, GMM &gmm);

}  // namespace NV

#endif
