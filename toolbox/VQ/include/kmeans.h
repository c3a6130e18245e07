#ifndef NV_KMEANS_H
#define NV_KMEANS_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Vector.h"
#include "vq.h"

namespace NV {

// Codebook quantiser: one mean per class, grown from the data mean by splits
// (or doublings) and Lloyd passes.
class KMeans : public VQ {
 protected:
   std::vector<std::vector<float>> means;

 private:
   // The means eight by eight, element by element (see packMeans), for the
   // Euclidean search; empty when the codebook is not fit for it.
   std::vector<float> packed;
   void packMeans();

 public:
   explicit KMeans(DistanceFunction _dist = VQ::euclidian) : VQ(_dist) {}
   KMeans(const KMeans &) = default;
   KMeans &operator=(const KMeans &) = default;
   ~KMeans() override = default;

   int nbClasses() const override { return static_cast<int>(means.size()); }
   // Class 0 (d untouched) for a codebook without means.
   int getClassID(const float *x, float *d) const override;
   // getClassID of every frame (and its distance, when asked), faster.
   std::vector<int> classify(const std::vector<float *> &frames, std::vector<float> *distances = nullptr) const;
   virtual void calcDist(const float *x, float *out) const;

   std::string fault() const override;

   const std::vector<float> &operator[](int i) const { return means[i]; }

   // Mean of the codewords weighted by the normalised weights; mismatched
   // sizes are reported and the sums stop at the common size.
   void weightMeans(const Vector<float> &weights, Vector<float> &out) const;

   // With binary, nbMeans counts doublings. No frames leave one zero mean.
   void train(int nbMeans, const std::vector<float *> &data, int length, bool binary);
   void update(const std::vector<float *> &data, int = 0);
   void split(const std::vector<float *> &data, int = 0);
   void bsplit();

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;

 protected:
   // Reads the value of "length" or "means"; false for any other key.
   bool readField(std::istream &in, const std::string &key);
};

std::istream &operator>>(std::istream &in, KMeans &vq);

}  // namespace NV

#endif
