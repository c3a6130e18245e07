#include "kmeans.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "frame_tiles.h"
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

// The squared distances from each of F frames to the eight codewords of each
// of B packed blocks, stride floats apart (out[f * B + b]). Eight sums at
// once keep the adders busy; F frames per block read it F times less often.
template <int F, int B>
[[gnu::always_inline]] inline void blockDistances(const float *block, std::size_t stride, const float *const *x,
                                                  int length, Lanes (&out)[F * B]) {
   Lanes s[F * B][4] = {};
   int j = 0;
   for (; j + 4 <= length; j += 4, block += 4 * kLanes)
      for (int b = 0; b < B; b++)
         for (int i = 0; i < 4; i++) {
            const Lanes c = load(block + b * stride + i * kLanes);
            for (int f = 0; f < F; f++) {
               const Lanes d = c - x[f][j + i];
               s[f * B + b][i] += d * d;
            }
         }
   for (; j < length; j++, block += kLanes)
      for (int b = 0; b < B; b++) {
         const Lanes c = load(block + b * stride);
         for (int f = 0; f < F; f++) {
            const Lanes d = c - x[f][j];
            s[f * B + b][0] += d * d;
         }
      }
   for (int k = 0; k < F * B; k++) out[k] = (s[k][0] + s[k][1]) + (s[k][2] + s[k][3]);
}

// One frame's search with the rule of `nearest`: each lane keeps the first
// smallest of its own codewords (a NaN it starts with gives way to the next
// value), then the lanes are merged smallest value first, lowest index on
// ties. Padding lanes are NaN and never win. Blocks are taken in order.
struct Search {
   Lanes best;
   LaneInts cls = {};
   float zero = 0;  // codeword 0's distance

   Search() {
      const float nan = std::numeric_limits<float>::quiet_NaN();
      best = Lanes{nan, nan, nan, nan, nan, nan, nan, nan};
   }
   [[gnu::always_inline]] void take(const Lanes &e, int block) {
      if (block == 0) zero = e[0];
      const LaneInts smaller = (e < best) | (best != best);
      best = smaller ? e : best;
      cls = smaller ? LaneInts{0, 1, 2, 3, 4, 5, 6, 7} + block * kLanes : cls;
   }
   int result(float *d) const {
      // A NaN for codeword 0 wins, as in the one-by-one search.
      if (zero != zero) {
         if (d) *d = zero;
         return 0;
      }
      int c = 0;
      for (int l = 1; l < kLanes; l++)
         if (best[l] < best[c] || (best[l] == best[c] && cls[l] < cls[c])) c = l;
      if (d) *d = best[c];
      return cls[c];
   }
};

NV_WIDE_VERSIONS int nearestPacked(const float *packed, int blocks, int length, const float *x, float *d) {
   const std::size_t stride = static_cast<std::size_t>(length) * kLanes;
   Search search;
   int b = 0;
   for (Lanes e[2]; b + 2 <= blocks; b += 2) {
      blockDistances<1, 2>(packed + b * stride, stride, &x, length, e);
      search.take(e[0], b);
      search.take(e[1], b + 1);
   }
   if (b < blocks) {
      Lanes e[1];
      blockDistances<1, 1>(packed + b * stride, stride, &x, length, e);
      search.take(e[0], b);
   }
   return search.result(d);
}

// Frames x[0 .. F) against blocks b0 .. b1 - 1.
template <int F>
[[gnu::always_inline]] inline void searchBlocks(const float *packed, std::size_t stride, int b0, int b1,
                                                const float *const *x, int length, Search *search) {
   for (int b = b0; b < b1; b++) {
      Lanes e[F];
      blockDistances<F, 1>(packed + b * stride, stride, x, length, e);
      for (int f = 0; f < F; f++) search[f].take(e[f], b);
   }
}

NV_WIDE_VERSIONS void nearestPackedMany(const float *packed, int blocks, int length, const float *const *frames,
                                        std::size_t count, int *classes, float *distances) {
   const std::size_t stride = static_cast<std::size_t>(length) * kLanes;
   for (std::size_t first = 0; first < count; first += kTileFrames) {
      const int tile = static_cast<int>(std::min<std::size_t>(kTileFrames, count - first));
      const float *const *x = frames + first;
      Search search[kTileFrames];
      const auto searchFrames = [&](auto n, int f, int b0, int b1) __attribute__((always_inline)) {
         searchBlocks<decltype(n)::value>(packed, stride, b0, b1, x + f, length, search + f);
      };
      searchTile(tile, blocks, stride * sizeof(float), searchFrames);
      for (int f = 0; f < tile; f++)
         classes[first + f] = search[f].result(distances ? distances + first + f : nullptr);
   }
}

// The factor a split applies to one element of the mean it copies.
float splitFactor() { return static_cast<float>(0.99 + (rand() % 2000) * 1e-5); }

}  // namespace

std::vector<int> KMeans::classify(const std::vector<float *> &frames, std::vector<float> *distances) const {
   std::vector<int> classes(frames.size(), 0);
   if (distances) distances->resize(frames.size());
   const int n = nbClasses();
   if (n == 0) return classes;
   if (!packed.empty()) {
      nearestPackedMany(packed.data(), (n + kLanes - 1) / kLanes, length, frames.data(), frames.size(),
                        classes.data(), distances ? distances->data() : nullptr);
      return classes;
   }
   for (std::size_t f = 0; f < frames.size(); f++)
      classes[f] = getClassID(frames[f], distances ? &(*distances)[f] : nullptr);
   return classes;
}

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
   std::vector<float> sums(means.size(), 0.0f), distances;
   const std::vector<int> classOf = classify(data, &distances);
   for (std::size_t f = 0; f < data.size(); f++) sums[classOf[f]] += distances[f];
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
   const std::vector<int> classOf = classify(data);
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
