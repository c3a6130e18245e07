#include "kmeans.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>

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

// The Euclidean search runs eight codewords side by side, one per lane: lane
// l of block b is codeword 8b + l, and each lane does the arithmetic of
// vec_dist2 on its own codeword (four partial sums, the tail into the first),
// so its distances are those of the plain loop to the bit.
constexpr int kLanes = 8;
typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));
typedef int LaneInts __attribute__((vector_size(kLanes * sizeof(int))));
// A block of the packed codebook, read where it lies.
typedef float PackedLanes __attribute__((vector_size(kLanes * sizeof(float)), aligned(sizeof(float)), may_alias));

inline const PackedLanes &load(const float *p) { return *reinterpret_cast<const PackedLanes *>(p); }

// The squared distances from x to the eight codewords of one packed block.
[[gnu::always_inline]] inline void blockDistances(const float *block, const float *x, int length, Lanes &out) {
   Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
   int j = 0;
   for (; j + 4 <= length; j += 4, block += 4 * kLanes) {
      const Lanes d0 = load(block) - x[j], d1 = load(block + kLanes) - x[j + 1];
      const Lanes d2 = load(block + 2 * kLanes) - x[j + 2], d3 = load(block + 3 * kLanes) - x[j + 3];
      s0 += d0 * d0;
      s1 += d1 * d1;
      s2 += d2 * d2;
      s3 += d3 * d3;
   }
   for (; j < length; j++, block += kLanes) {
      const Lanes d = load(block) - x[j];
      s0 += d * d;
   }
   out = (s0 + s1) + (s2 + s3);
}

// The nearest codeword with the rule of `nearest`: each lane keeps the first
// smallest of its own codewords (a NaN it starts with gives way to the next
// value), then the lanes are merged smallest value first, lowest index on
// ties. Padding lanes are NaN and never win.
NV_WIDE_VERSIONS int nearestPacked(const float *packed, int blocks, int length, const float *x, float *d) {
   Lanes first;
   blockDistances(packed, x, length, first);
   if (first[0] != first[0]) {
      if (d) *d = first[0];
      return 0;
   }
   Lanes best = first;
   LaneInts cls = {0, 1, 2, 3, 4, 5, 6, 7};
   LaneInts index = cls;
   const std::size_t stride = static_cast<std::size_t>(length) * kLanes;
   for (int b = 1; b < blocks; b++) {
      index += kLanes;
      Lanes e;
      blockDistances(packed + b * stride, x, length, e);
      const LaneInts take = (e < best) | (best != best);
      best = take ? e : best;
      cls = take ? index : cls;
   }
   int c = 0;
   for (int l = 1; l < kLanes; l++)
      if (best[l] < best[c] || (best[l] == best[c] && cls[l] < cls[c])) c = l;
   if (d) *d = best[c];
   return cls[c];
}

// The factor a split applies to one element of the mean it copies.
float splitFactor() { return static_cast<float>(0.99 + (rand() % 2000) * 1e-5); }

}  // namespace

int KMeans::getClassID(const float *x, float *d) const {
   const int n = nbClasses();
   if (n == 0) return 0;
   // The hot path of training and classification.
   if (!packed.empty()) return nearestPacked(packed.data(), (n + kLanes - 1) / kLanes, length, x, d);
   return nearest(n, d, [&](int i) { return dist(means[i].data(), x, length); });
}

// Called by everything that changes the means or the length.
void KMeans::packMeans() {
   packed.clear();
   if (dist != VQ::euclidian || !fault().empty()) return;
   const std::size_t blocks = (means.size() + kLanes - 1) / kLanes;
   packed.assign(blocks * length * kLanes, std::numeric_limits<float>::quiet_NaN());
   for (std::size_t i = 0; i < means.size(); i++) {
      float *lane = packed.data() + (i / kLanes) * length * kLanes + i % kLanes;
      for (int j = 0; j < length; j++) lane[j * kLanes] = means[i][j];
   }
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
   packMeans();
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
   packMeans();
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
   packMeans();
}

void KMeans::train(int nbMeans, const std::vector<float *> &data, int _length, bool binary) {
   length = _length;
   means.assign(1, std::vector<float>(length, 0.0f));
   packMeans();
   if (data.empty()) return;
   std::vector<float> &mean = means[0];
   for (const float *frame : data)
      for (int j = 0; j < length; j++) mean[j] += frame[j];
   for (float &v : mean) v /= static_cast<float>(data.size());
   packMeans();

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
   packMeans();
   return true;
}

void KMeans::readFrom(std::istream &in) {
   readItems(in, "KMeans", [&](const std::string &key) { return readField(in, key); });
}

std::istream &operator>>(std::istream &in, KMeans &vq) { return readTyped(in, vq, "KMeans"); }

static int KMeans_registered = Object::addObjectType<KMeans>("KMeans", new ObjectFactory<KMeans>("KMeans"));

}  // namespace NV
