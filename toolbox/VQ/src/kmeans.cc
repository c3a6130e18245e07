#include "kmeans.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "model_text.h"
#include "vec.h"

namespace NV {

float VQ::euclidian(const float *a, const float *b, int n) { return vec_dist2<float>(a, b, n); }

namespace {

// The index of the smallest of distance(0) .. distance(n - 1): the first of
// equal minima, and never a NaN after the first.
template <class F>
int nearest(int n, float *d, F distance) {
   float best = distance(0);
   int cls = 0;
   for (int i = 1; i < n; i++) {
      const float e = distance(i);
      if (best > e) {
         best = e;
         cls = i;
      }
   }
   if (d) *d = best;
   return cls;
}

// The factor a split applies to one element of the mean it copies.
float splitFactor() { return static_cast<float>(0.99 + (rand() % 2000) * 1e-5); }

}  // namespace

int KMeans::getClassID(const float *x, float *d) const {
   const int n = nbClasses();
   if (n == 0) return 0;
   // The distance of most codebooks is inlined: the loop is the hot path of
   // training and classification.
   if (dist == VQ::euclidian)
      return nearest(n, d, [&](int i) { return vec_dist2<float>(means[i].data(), x, length); });
   return nearest(n, d, [&](int i) { return dist(means[i].data(), x, length); });
}

void KMeans::calcDist(const float *x, float *out) const {
   for (std::size_t i = 0; i < means.size(); i++) out[i] = dist(means[i].data(), x, length);
}

std::string KMeans::fault() const {
   if (length < 0) return "The codebook's length is negative";
   if (means.empty()) return "The codebook has no means";
   for (const std::vector<float> &mean : means)
      if (mean.size() != static_cast<std::size_t>(length))
         return "The codebook's means are not all of length " + std::to_string(length);
   return "";
}

void KMeans::weightMeans(const Vector<float> &weights, Vector<float> &out) const {
   const std::size_t meanLength = means.empty() ? 0 : means[0].size();
   if (weights.size() != means.size() || out.size() != meanLength) {
      std::cerr << "sizes don't match in KMeans::weightMeans\n";
      std::cerr << weights.size() << " " << means.size() << " " << out.size() << " " << meanLength << std::endl;
   }
   std::fill(out.begin(), out.end(), 0.0f);
   const std::size_t classes = std::min(weights.size(), means.size());
   float s = 0;
   for (std::size_t i = 0; i < classes; i++) s += weights[i];
   const float r = 1 / s;
   for (std::size_t i = 0; i < classes; i++) {
      const float c = weights[i] * r;
      const std::size_t n = std::min(out.size(), means[i].size());
      for (std::size_t j = 0; j < n; j++) out[j] = means[i][j] * c + out[j];
   }
}

void KMeans::bsplit() {
   const std::size_t n = means.size();
   means.resize(2 * n, std::vector<float>(length));
   for (std::size_t i = n; i < 2 * n; i++)
      for (int j = 0; j < length; j++) means[i][j] = means[i - n][j] * splitFactor();
}

void KMeans::split(const std::vector<float *> &data, int) {
   if (means.empty()) return;
   std::vector<float> sums(means.size(), 0.0f);
   for (const float *frame : data) {
      float d = 0;
      const int c = getClassID(frame, &d);
      sums[c] += d;
   }
   float most = 0.0f;
   std::size_t chosen = 0;
   for (std::size_t i = 0; i < sums.size(); i++)
      if (sums[i] > most) {
         most = sums[i];
         chosen = i;
      }
   std::vector<float> added(length);
   for (int j = 0; j < length; j++) added[j] = means[chosen][j] * splitFactor();
   means.push_back(std::move(added));
}

void KMeans::update(const std::vector<float *> &data, int) {
   // Without frames there is nothing to average or reseed from.
   if (data.empty()) return;
   std::vector<int> classOf(data.size());
   for (std::size_t f = 0; f < data.size(); f++) classOf[f] = getClassID(data[f], nullptr);
   std::vector<int> counts(means.size(), 0);
   for (std::vector<float> &mean : means) std::fill(mean.begin(), mean.end(), 0.0f);
   for (std::size_t f = 0; f < data.size(); f++) {
      std::vector<float> &mean = means[classOf[f]];
      counts[classOf[f]]++;
      for (int j = 0; j < length; j++) mean[j] += data[f][j];
   }
   for (std::size_t i = 0; i < means.size(); i++) {
      if (counts[i] > 0) {
         const float scale = static_cast<float>(1.0 / counts[i]);
         for (float &v : means[i]) v *= scale;
      } else {
         std::cerr << "empty vector " << i << "\n";
         const std::size_t r = static_cast<unsigned>(rand()) % data.size();
         std::copy(data[r], data[r] + length, means[i].begin());
      }
   }
}

void KMeans::train(int nbMeans, const std::vector<float *> &data, int _length, bool binary) {
   length = _length;
   means.assign(1, std::vector<float>(length, 0.0f));
   if (data.empty()) return;
   std::vector<float> &mean = means[0];
   for (const float *frame : data)
      for (int j = 0; j < length; j++) mean[j] += frame[j];
   for (float &v : mean) v /= static_cast<float>(data.size());

   if (binary) {
      for (int i = 0; i < nbMeans; i++) {
         bsplit();
         for (int k = 0; k < 10; k++) update(data);
      }
   } else {
      for (int i = 1; i < nbMeans; i++) {
         std::cerr << "iter " << i << std::endl;
         split(data);
         for (int k = 0; k < 4; k++) update(data);
      }
   }
   for (int k = 0; k < 30; k++) update(data);
}

void KMeans::printOn(std::ostream &out) const {
   out << "<KMeans " << std::endl;
   out << "<means " << means << ">" << std::endl;
   out << "<length " << length << ">" << std::endl;
   out << ">\n";
}

bool KMeans::readField(std::istream &in, const std::string &key) {
   if (key == "length")
      in >> length;
   else if (key == "means")
      in >> means;
   else
      return false;
   return true;
}

void KMeans::readFrom(std::istream &in) {
   readItems(in, "KMeans", [&](const std::string &key) { return readField(in, key); });
}

std::istream &operator>>(std::istream &in, KMeans &vq) { return readTyped(in, vq, "KMeans"); }

static int KMeans_registered = Object::addObjectType<KMeans>("KMeans", new ObjectFactory<KMeans>("KMeans"));

}  // namespace NV
