#ifndef NV_DIAGGMM_H
#define NV_DIAGGMM_H

#include <iosfwd>
#include <memory>
#include <vector>

#include "Object.h"

namespace NV {

// A Gaussian mixture with diagonal covariances, packed for fast scoring. Each
// component is two rows of augDim floats, 32-byte aligned: the means, then the
// negated inverse variances. Position dim of the weight row holds
// ln w + 1/2 sum ln lambda, scored against a constant 1 in the frame, so a
// component's log density is one weighted sum of squares.
class DiagGMM : public Object {
   std::unique_ptr<unsigned char[]> storage;
   float *data = nullptr;
   int dim = 0;
   int augDim = 0;
   int nbGauss = 0;

 public:
   // Sizes a stored or packed mixture may have: they come from files, and
   // they size the rows.
   static constexpr int maxDim = 1 << 16;
   static constexpr int maxGauss = 1 << 20;
   static constexpr long maxFloats = 1L << 26;

   DiagGMM() = default;

   // dim + 1 raised to the next multiple of 4.
   static int augmentedDim(int dim) { return (dim + 4) & ~3; }

   // Sets the sizes and makes zeroed rows for them, dropping the old ones;
   // sizes outside the bounds above are refused before anything changes.
   void allocate(int dim, int nbGauss);
   float *meanRow(int k) { return data + 2L * k * augDim; }
   float *weightRow(int k) { return meanRow(k) + augDim; }
   const float *meanRow(int k) const { return data + 2L * k * augDim; }
   const float *weightRow(int k) const { return meanRow(k) + augDim; }

   // The largest component log density of frame (dim values); 0 without
   // components.
   float score(const float *frame) const;

   // Grows a mixture of nbGauss = 2^levels components from frames by binary
   // splitting, 20 passes per level. Every frame holds at least dim values.
   void train(const std::vector<float *> &frames, int dim, int nbGauss, int levels);

   int getDim() const { return dim; }
   int getNbGauss() const { return nbGauss; }

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   void serialize(std::ostream &out) const override;
   void unserialize(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, DiagGMM &gmm);

// The four-wide scoring routine that the SSE path calls; it is not built here
// and always throws.
float mahalanobis4_SSE(const float *x, const float *mean, const float *weight, int n);

// The working values of DiagGMM::train for components k < nbGauss, laid out
// dimension-major (index d * nbGauss + k) so that one pass over a frame
// updates every component side by side; each component's sums still run over
// the dimensions in order. Kept apart so each step can be checked alone.
struct DiagGMMTrainer {
   int dim, nbGauss;
   std::vector<float> mean, var, weight;  // var holds inverse variances between smooth() and maximise()
   std::vector<double> s1, s2, count, norm;

   DiagGMMTrainer(int dim, int nbGauss);
   std::size_t at(int k, int d) const { return static_cast<std::size_t>(d) * nbGauss + k; }

   // Component 0 from the statistics of every frame.
   void globalStatistics(const std::vector<float *> &frames);
   // Components m .. 2m - 1 from 0 .. m - 1, means moved apart at random.
   void split(int m);
   // Clears the sums of K components and turns their variances, smoothed
   // towards the mean variance, into inverse variances.
   void smooth(int K);
   // Adds every frame's responsibilities to the sums; a frame that no
   // component explains has its total density written to log.
   void expectation(const std::vector<float *> &frames, int K, std::ostream &log);
   // New means, variances, normalisers and weights from the sums.
   void maximise(int K);
};

}  // namespace NV

#endif
