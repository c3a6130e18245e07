/*
 * Adds a vector of inverse variances per class to the k-means codebook, so that calcDist can
 * weight each dimension by how tightly the class is packed. Training runs the whole k-means
 * training first and then measures the spread of the frames around the resulting means. The
 * weights are saved and read next to the k-means fields, and fault checks that both sets fit
 * together.
 */
#include "RBF.h"

#include <limits>

#include "model_text.h"
#include "vec.h"

namespace NV {

// The weights arrive second but vec_mahalanobis2 takes them third, after both vectors.
float RBF::mahalanobis(const float *a, const float *w, const float *b, int n) {
   return vec_mahalanobis2<float>(a, b, w, n);
}

void RBF::calcDist(const float *x, float *out) const {
   for (std::size_t i = 0; i < means.size(); i++) out[i] = mahalanobis(means[i].data(), covar[i].data(), x, length);
}

std::string RBF::fault() const {
   std::string kmeansFault = KMeans::fault();
   if (!kmeansFault.empty()) return kmeansFault;
   // Surplus entries are accepted, since calcDist indexes covar by the number of means and does
   // not reach them.
   if (covar.size() < means.size()) return "The model has fewer inverse variances than means";
   for (std::size_t i = 0; i < means.size(); i++)
      if (covar[i].size() != static_cast<std::size_t>(length))
         return "The model's inverse variances are not all of length " + std::to_string(length);
   return "";
}

void RBF::train(int nbMeans, const std::vector<float *> &data, int _length, bool binary) {
   KMeans::train(nbMeans, data, _length, binary);
   covar.assign(means.size(), std::vector<float>(length, 0.0f));
   std::vector<int> counts(means.size(), 0);
   for (const float *frame : data) {
      const int c = getClassID(frame, nullptr);
      counts[c]++;
      for (int j = 0; j < length; j++) covar[c][j] += sqr(frame[j] - means[c][j]);
   }
   for (std::size_t i = 0; i < covar.size(); i++) {
      // A class without frames has no spread to invert.
      if (counts[i] == 0) {
         std::fill(covar[i].begin(), covar[i].end(), std::numeric_limits<float>::quiet_NaN());
         continue;
      }
      const float q = static_cast<float>(1.0 / counts[i]);
      // The weight is one over the mean squared deviation: frames at 0 and 4 around a mean of 2
      // sum to 8, times q = 0.5 gives 4, so the weight is 0.25.
      for (float &v : covar[i]) v = 1 / (v * q);
   }
}

void RBF::printOn(std::ostream &out) const {
   out << "<RBF " << std::endl;
   out << "<means " << means << ">" << std::endl;
   out << "<covar " << covar << ">" << std::endl;
   out << "<length " << length << ">" << std::endl;
   out << ">\n";
}

void RBF::readFrom(std::istream &in) {
   readItems(in, "RBF", [&](const std::string &key) {
      // The fields shared with the plain codebook go to readField, which also repacks the means
      // after each one.
      if (key != "covar") return readField(in, key);
      in >> covar;
      return true;
   });
}

std::istream &operator>>(std::istream &in, RBF &rbf) { return readTyped(in, rbf, "RBF"); }

static int RBF_registered = Object::addObjectType<RBF>("RBF", new ObjectFactory<RBF>("RBF"));

}  // namespace NV
