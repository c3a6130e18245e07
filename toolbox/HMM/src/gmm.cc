#include "gmm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <type_traits>

#include "distance_screen.h"
#include "frame_tiles.h"
#include "model_text.h"
#include "part_sizes.h"
#include "vec.h"

namespace NV {

namespace {

// Relevance factor of MAP adaptation, in frames.
constexpr float mapRelevance = 15.0f;

// Longest Gaussian list a text may announce.
constexpr long long maxGaussians = 1 << 24;

void refuse(const std::string &message) { throw new GeneralException(message, __FILE__, __LINE__); }

// The Gaussian list: "<Vector " then each Gaussian's text, then " > ".
void writeGaussians(std::ostream &out, const std::vector<RCPtr<Gaussian>> &gaussians) {
   out << "<Vector ";
   for (const RCPtr<Gaussian> &g : gaussians) out << " " << *g;
   out << " > ";
}

void readGaussians(std::istream &in, std::vector<RCPtr<Gaussian>> &gaussians) {
   if (!isValidType(in, "Vector", false)) return;
   readListElements(in, [&] {
      RCPtr<Gaussian> g;
      in >> g;
      gaussians.push_back(g);
   });
}

// The index of the smallest distance(k): the first of equal values; a NaN
// never wins, and with none below the largest float the result is index 0.
template <class F>
Score best(unsigned n, float *frame, const GMM *gmm, F distance) {
   Score s{std::numeric_limits<float>::max(), 0, frame, gmm};
   for (unsigned k = 0; k < n; k++) {
      const float d = distance(k);
      if (s.score > d) {
         s.score = d;
         s.gaussian = static_cast<int>(k);
      }
   }
   return s;
}

// Many frames are scored with the Gaussians four abreast, one per lane of a
// vector: the means and inverse variances are laid out element by element,
// lane l of block b being Gaussian 4b + l. Each lane does the arithmetic of
// DiagonalCovariance::mahalanobisDistance and of `best` for its own
// Gaussian, so the scores are those of the one-frame path to the bit.
constexpr int kLanes = 4;
typedef double Doubles __attribute__((vector_size(kLanes * sizeof(double))));
typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));
typedef int Ints __attribute__((vector_size(kLanes * sizeof(int))));
typedef long long Longs __attribute__((vector_size(kLanes * sizeof(long long))));
// A block of the packed Gaussians, read where it lies.
typedef double PackedDoubles __attribute__((vector_size(kLanes * sizeof(double)), aligned(sizeof(double)), may_alias));
typedef long long PackedLongs
    __attribute__((vector_size(kLanes * sizeof(long long)), aligned(sizeof(long long)), may_alias));

struct PackedGaussians {
   unsigned dim = 0, blocks = 0;
   std::vector<double> means, weights;  // [block][element][lane]
   std::vector<double> determinants, apriori;  // [block * kLanes + lane]

   PackedGaussians(unsigned gaussians, unsigned dimension)
       : dim(dimension), blocks((gaussians + kLanes - 1) / kLanes),
         // Padding lanes score NaN, which never wins.
         means(std::size_t(blocks) * dim * kLanes, std::numeric_limits<double>::quiet_NaN()),
         weights(means.size(), 0.0), determinants(std::size_t(blocks) * kLanes, 0.0),
         apriori(determinants.size(), 0.0) {}

   void set(unsigned k, const double *mean, const double *inverse, double determinant, double weight) {
      const std::size_t base = std::size_t(k / kLanes) * dim * kLanes + k % kLanes;
      for (unsigned j = 0; j < dim; j++) {
         means[base + j * kLanes] = mean[j];
         weights[base + j * kLanes] = inverse[j];
      }
      determinants[k] = determinant;
      apriori[k] = weight;
   }
};

inline const PackedDoubles &load(const double *p) { return *reinterpret_cast<const PackedDoubles *>(p); }
inline const PackedLongs &load(const long long *p) { return *reinterpret_cast<const PackedLongs *>(p); }
inline PackedDoubles &lanes(double *p) { return *reinterpret_cast<PackedDoubles *>(p); }

// The weighted squared distances from each of F frames (as doubles) to the
// four Gaussians of block b, without the determinant and weight terms.
template <int F>
[[gnu::always_inline]] inline void blockSums(const PackedGaussians &p, unsigned b, const double *const *x,
                                             Doubles (&out)[F]) {
   const std::size_t stride = std::size_t(p.dim) * kLanes;
   const double *m = p.means.data() + b * stride, *w = p.weights.data() + b * stride;
   Doubles s[F][4] = {};
   unsigned j = 0;
   for (; j + 4 <= p.dim; j += 4, m += 4 * kLanes, w += 4 * kLanes)
      for (int i = 0; i < 4; i++) {
         const Doubles mi = load(m + i * kLanes), wi = load(w + i * kLanes);
         for (int f = 0; f < F; f++) {
            const Doubles d = x[f][j + i] - mi;
            s[f][i] += d * d * wi;
         }
      }
   for (; j < p.dim; j++, m += kLanes, w += kLanes)
      for (int f = 0; f < F; f++) {
         const Doubles d = x[f][j] - load(m);
         s[f][0] += d * d * load(w);
      }
   for (int f = 0; f < F; f++) out[f] = (s[f][0] + s[f][1]) + (s[f][2] + s[f][3]);
}

// One frame's best Gaussian so far: per lane the first smallest score, then
// the lanes merged, the smallest value and the lowest index on ties; a lane
// that found nothing below the start keeps it.
struct BestGaussian {
   static constexpr float none = std::numeric_limits<float>::max();
   Floats best = {none, none, none, none};
   Ints cls = {0, 0, 0, 0};

   [[gnu::always_inline]] void take(const PackedGaussians &p, unsigned b, const Doubles &sums) {
      const Doubles distance = sums - load(p.determinants.data() + b * kLanes);
      const Floats e = __builtin_convertvector(distance - load(p.apriori.data() + b * kLanes), Floats);
      const Ints take = e < best;
      const int first = static_cast<int>(b) * kLanes;
      best = take ? e : best;
      cls = take ? Ints{first, first + 1, first + 2, first + 3} : cls;
   }
   Score result(float *frame, const GMM *gmm) const {
      Score s{none, 0, frame, gmm};
      for (int l = 0; l < kLanes; l++)
         if (best[l] < s.score || (best[l] == s.score && best[l] < none && cls[l] < s.gaussian)) {
            s.score = best[l];
            s.gaussian = cls[l];
         }
      return s;
   }
};

// Frames x[0 .. F) against blocks b0 .. b1 - 1.
template <int F>
[[gnu::always_inline]] inline void searchBlocks(const PackedGaussians &p, unsigned b0, unsigned b1,
                                                const double *const *x, BestGaussian *best) {
   for (unsigned b = b0; b < b1; b++) {
      Doubles sums[F];
      blockSums<F>(p, b, x, sums);
      for (int f = 0; f < F; f++) best[f].take(p, b, sums[f]);
   }
}

NV_WIDE_VERSIONS void scoreFrames(const PackedGaussians &p, const std::vector<float *> &frames, const GMM *gmm,
                                  std::vector<Score> &scores) {
   std::vector<double> widened(std::size_t(kTileFrames) * p.dim);
   const double *x[kTileFrames];
   for (int f = 0; f < kTileFrames; f++) x[f] = widened.data() + std::size_t(f) * p.dim;
   for (std::size_t first = 0; first < frames.size(); first += kTileFrames) {
      const int tile = static_cast<int>(std::min<std::size_t>(kTileFrames, frames.size() - first));
      for (int f = 0; f < tile; f++)
         for (unsigned j = 0; j < p.dim; j++) widened[std::size_t(f) * p.dim + j] = frames[first + f][j];
      BestGaussian best[kTileFrames];
      // A block is its means and its inverse variances.
      const std::size_t blockBytes = 2 * std::size_t(p.dim) * kLanes * sizeof(double);
      const auto searchFrames = [&](auto n, int f, int b0, int b1) __attribute__((always_inline)) {
         searchBlocks<decltype(n)::value>(p, b0, b1, x + f, best + f);
      };
      searchTile(tile, static_cast<int>(p.blocks), blockBytes, searchFrames);
      for (int f = 0; f < tile; f++) scores.push_back(best[f].result(frames[first + f], gmm));
   }
}

// The nearest-mean search of training weighs every Gaussian alike (the
// pooled inverse variances w) and gives each the same determinant and no
// weight term, so a frame's distances can be screened first (distance_screen.h):
// from the expansion, whose cost is a product and an addition per element
// and Gaussian where the sums take four operations, a Gaussian whose score
// must come out above that of the Gaussian nearest by the expansion is left
// out, and only the rest are summed as above. The scores are those of the
// full search to the bit.
struct MeanScreen {
   std::vector<double> weights;  // w, [element]
   std::vector<float> weighted;  // w m, [pair of blocks][element][block of the pair][lane]
   std::vector<double> q;  // sum of w m^2, [block * kLanes + lane]
   std::vector<long long> usable;  // all ones where the bounds hold, [block * kLanes + lane]
   std::vector<long long> exists;  // all ones for the Gaussians, zero for padding lanes
   double rootQ = 0, determinant = 0;  // the largest root of q where usable; the common determinant

   // For the Gaussians of p, packed with the weights w and the determinant.
   // Empty when there are no Gaussians or some weight is negative or not
   // finite: then nothing is screened.
   MeanScreen(const PackedGaussians &p, unsigned gaussians, const double *w, double det) : determinant(det) {
      if (gaussians == 0) return;
      for (unsigned j = 0; j < p.dim; j++)
         if (!(w[j] >= 0 && w[j] <= std::numeric_limits<double>::max())) return;
      weights.assign(w, w + p.dim);
      weighted.resize(std::size_t(p.blocks + 1) / 2 * p.dim * 2 * kLanes);
      q.resize(std::size_t(p.blocks) * kLanes);
      usable.resize(q.size());
      exists.resize(q.size());
      for (unsigned k = 0; k < gaussians; k++) {
         const std::size_t base = std::size_t(k / kLanes) * p.dim * kLanes + k % kLanes,
                           pair = std::size_t(k / (2 * kLanes)) * p.dim * 2 * kLanes + k % (2 * kLanes);
         double sum = 0;
         bool small = true;
         for (unsigned j = 0; j < p.dim; j++) {
            const double m = p.means[base + j * kLanes], wm = w[j] * m;
            const float rounded = static_cast<float>(wm);
            weighted[pair + j * 2 * kLanes] = rounded;
            sum += wm * m;
            // w m as a float is exact zero or a finite normal float, as the bounds need.
            small = small && std::fabs(m) <= kScreenMean &&
                    (rounded == 0 ? wm == 0
                                  : std::fabs(rounded) >= std::numeric_limits<float>::min() &&
                                        std::fabs(rounded) <= std::numeric_limits<float>::max());
         }
         q[k] = sum;
         exists[k] = -1;
         if (small && sum <= kScreenCeiling) {
            usable[k] = -1;
            rootQ = std::max(rootQ, std::sqrt(sum));
         }
      }
   }
   bool empty() const { return weighted.empty(); }
   // The score the search gives a distance (BestGaussian::take less its
   // weight term, 0: d - 0.0 is d, bit for bit).
   float score(double distance) const { return static_cast<float>(distance - determinant); }
};

// C = sum of x (w m), in float, for F frames against every block, a pair of
// blocks to each vector of eight lanes; c[(f * blocks + b) * kLanes + lane].
typedef float Floats8 __attribute__((vector_size(2 * kLanes * sizeof(float))));
typedef float PackedFloats8 __attribute__((vector_size(2 * kLanes * sizeof(float)), aligned(sizeof(float)), may_alias));

// Pairs pr .. pr + R - 1 against F frames, one vector of sums each.
template <int F, int R>
[[gnu::always_inline]] inline void crossPairs(const MeanScreen &s, unsigned dim, unsigned pr, float *const *x,
                                              Floats8 (&acc)[F][R]) {
   const std::size_t stride = std::size_t(dim) * 2 * kLanes;
   const float *w = s.weighted.data() + pr * stride;
   for (int f = 0; f < F; f++)
      for (int r = 0; r < R; r++) acc[f][r] = Floats8{};
   for (unsigned j = 0; j < dim; j++, w += 2 * kLanes) {
      Floats8 v[R];
      for (int r = 0; r < R; r++) v[r] = *reinterpret_cast<const PackedFloats8 *>(w + r * stride);
      for (int f = 0; f < F; f++) {
         const float xj = x[f][j];
         for (int r = 0; r < R; r++) acc[f][r] += xj * v[r];
      }
   }
}

template <int F>
[[gnu::always_inline]] inline void crossSums(const MeanScreen &s, const PackedGaussians &p, float *const *x,
                                             double *c) {
   const auto store = [&](int f, unsigned pr, const Floats8 &sum) __attribute__((always_inline)) {
      lanes(c + (f * p.blocks + 2 * pr) * kLanes) =
          __builtin_convertvector(Floats{sum[0], sum[1], sum[2], sum[3]}, Doubles);
      if (2 * pr + 1 < p.blocks)
         lanes(c + (f * p.blocks + 2 * pr + 1) * kLanes) =
             __builtin_convertvector(Floats{sum[4], sum[5], sum[6], sum[7]}, Doubles);
   };
   const auto pairs = [&](auto r, unsigned pr) __attribute__((always_inline)) {
      constexpr int R = decltype(r)::value;
      Floats8 acc[F][R];
      crossPairs<F, R>(s, p.dim, pr, x, acc);
      for (int f = 0; f < F; f++)
         for (int k = 0; k < R; k++) store(f, pr + k, acc[f][k]);
   };
   inThrees((p.blocks + 1) / 2, pairs);
}

// A value of the expansion above which a Gaussian's score surely exceeds
// that of the Gaussian with the least expansion `least`; infinity when
// nothing can be ruled out.
inline double screenCut(const MeanScreen &s, const DistanceScreen &bounds, double least, double spread) {
   constexpr double inf = std::numeric_limits<double>::infinity();
   if (!(std::fabs(least) <= kScreenCeiling)) return inf;
   const double high = bounds.high(least, spread),
                above = high + (std::fabs(high) + std::fabs(s.determinant)) * 0x1p-21 + 0x1p-140;
   // Rounded to float, scores close to each other can tie: only a distance
   // whose score lies above the nearest one's can be left out.
   if (!(s.score(above) > s.score(high))) return inf;
   return bounds.cut(above, spread);
}

// F frames: P of each (as they are widened), C against every block, the
// expansion of every Gaussian (written over C) and its least value, the
// cut, and then the exact search of the blocks that keep a Gaussian, the
// lanes left out set to NaN (which never wins). The frames go side by side
// through each step, whose chains are short and serial for one frame.
template <int F>
[[gnu::always_inline]] inline void screenGroup(const PackedGaussians &p, const MeanScreen &s,
                                               const DistanceScreen &bounds, float *const *frames, double *x,
                                               double *c, const GMM *gmm, std::vector<Score> &scores) {
   constexpr double inf = std::numeric_limits<double>::infinity();
   const double *rows[F];
   double P[F];
   for (int f = 0; f < F; f++) {
      double *row = x + std::size_t(f) * p.dim;
      rows[f] = row;
      double part[4] = {};
      unsigned j = 0;
      for (; j + 4 <= p.dim; j += 4)
         for (int i = 0; i < 4; i++) {
            row[j + i] = frames[f][j + i];
            part[i] += s.weights[j + i] * row[j + i] * row[j + i];
         }
      for (; j < p.dim; j++) {
         row[j] = frames[f][j];
         part[0] += s.weights[j] * row[j] * row[j];
      }
      P[f] = (part[0] + part[1]) + (part[2] + part[3]);
   }
   crossSums<F>(s, p, frames, c);
   // Where the bounds prove nothing the expansion becomes NaN, which is
   // never the least and never ruled out.
   constexpr double nan = std::numeric_limits<double>::quiet_NaN();
   Doubles least[F][2];
   for (int f = 0; f < F; f++) least[f][0] = least[f][1] = Doubles{inf, inf, inf, inf};
   for (unsigned b = 0; b < p.blocks; b++) {
      const Longs usable = load(s.usable.data() + b * kLanes);
      const Doubles q = load(s.q.data() + b * kLanes);
      for (int f = 0; f < F; f++) {
         double *cf = c + (f * p.blocks + b) * kLanes;
         const Doubles a = (P[f] - 2.0 * load(cf)) + q, held = (usable & (a <= kScreenCeiling)) ? a : nan;
         lanes(cf) = held;
         Doubles &l = least[f][b % 2];
         l = held < l ? held : l;
      }
   }
   double cut[F];
   for (int f = 0; f < F; f++) {
      const Doubles l = least[f][0] < least[f][1] ? least[f][0] : least[f][1];
      cut[f] = screenCut(s, bounds, std::min(std::min(l[0], l[1]), std::min(l[2], l[3])),
                         bounds.spread(std::sqrt(P[f]), s.rootQ));
   }
   for (int f = 0; f < F; f++) {
      BestGaussian best;
      for (unsigned b = 0; b < p.blocks; b++) {
         const Longs keep = load(s.exists.data() + b * kLanes) & ~(load(c + (f * p.blocks + b) * kLanes) > cut[f]);
         if (!(keep[0] | keep[1] | keep[2] | keep[3])) continue;
         Doubles sums[1];
         blockSums<1>(p, b, &rows[f], sums);
         best.take(p, b, keep ? sums[0] : std::numeric_limits<double>::quiet_NaN());
      }
      scores.push_back(best.result(frames[f], gmm));
   }
}

NV_WIDE_VERSIONS void screenFrames(const PackedGaussians &p, const MeanScreen &s, const std::vector<float *> &frames,
                                   const GMM *gmm, std::vector<Score> &scores) {
   const DistanceScreen bounds(p.dim);
   std::vector<double> x(3 * std::size_t(p.dim)), c(3 * std::size_t(p.blocks) * kLanes);
   inThrees(frames.size(), [&](auto n, std::size_t f) __attribute__((always_inline)) {
      screenGroup<decltype(n)::value>(p, s, bounds, frames.data() + f, x.data(), c.data(), gmm, scores);
   });
}

// The covariance of Gaussian k when it is diagonal, inverted and as long as
// the mixture; null otherwise (then the one-frame path runs, and fails as
// it does).
const DiagonalCovariance *scoringCovariance(const Gaussian &g, unsigned dimensions) {
   const auto *c = dynamic_cast<const DiagonalCovariance *>(g.getCovariance());
   if (!c || c->getMode() != Covariance::INVERSE || c->size() != dimensions) return nullptr;
   if (!g.getMean() || g.getMean()->size() < dimensions) return nullptr;
   return c;
}

}  // namespace

GMM::GMM(unsigned long n, unsigned long _dimensions, Covariance *(*factory)(int))
    : apriori(n, 0.0f), nb_gaussians(n), mode(ACCUM), nb_frames_aligned(0), dimensions(_dimensions),
      using_gaussianIDs(false) {
   gaussians.reserve(n);
   for (unsigned long k = 0; k < n; k++) gaussians.emplace_back(new Gaussian(_dimensions, factory));
}

Score GMM::score(float *frame) const {
   return best(nb_gaussians, frame, this, [&](unsigned k) {
      return static_cast<float>(gaussians[k]->mahalanobis(frame) - static_cast<double>(apriori[k]));
   });
}

std::vector<Score> GMM::score(const std::vector<float *> &frames) const {
   std::vector<Score> scores;
   scores.reserve(frames.size());
   PackedGaussians packed(nb_gaussians, dimensions);
   for (unsigned k = 0; k < nb_gaussians; k++) {
      const Gaussian &g = *gaussians[k];
      const DiagonalCovariance *c = scoringCovariance(g, dimensions);
      if (!c) {
         for (float *frame : frames) scores.push_back(score(frame));
         return scores;
      }
      packed.set(k, &(*g.getMean())[0], c->values(), c->getDeterminant(), apriori[k]);
   }
   scoreFrames(packed, frames, this, scores);
   return scores;
}

Score GMM::minDistance(float *frame, Covariance *cov) const {
   return best(nb_gaussians, frame, this,
               [&](unsigned k) { return static_cast<float>(gaussians[k]->mahalanobis(frame, cov)); });
}

std::vector<Score> GMM::minDistance(const std::vector<float *> &frames) const {
   RCPtr<DiagonalCovariance> pooled(new DiagonalCovariance(dimensions));
   DiagonalCovariance &p = *pooled;
   double total = 0;
   for (unsigned k = 0; k < nb_gaussians; k++) {
      const Gaussian &g = *gaussians[k];
      const int n = g.get_accum_count();
      Covariance &c = *g.getCovariance();
      for (unsigned i = 0; i < dimensions; i++) p[i] += n / c[i];
      total += n;
   }
   for (unsigned i = 0; i < dimensions; i++) p[i] = total / p[i];
   p.setMode(Covariance::INVERSE);
   std::vector<Score> scores;
   scores.reserve(frames.size());
   // No weight term: d - 0.0 is d, bit for bit.
   PackedGaussians packed(nb_gaussians, dimensions);
   for (unsigned k = 0; k < nb_gaussians; k++) {
      const Mean *mean = gaussians[k]->getMean();
      if (!mean || mean->size() < dimensions) {
         for (float *frame : frames) scores.push_back(minDistance(frame, &p));
         return scores;
      }
      packed.set(k, &(*mean)[0], p.values(), p.getDeterminant(), 0.0);
   }
   const MeanScreen screen(packed, nb_gaussians, p.values(), p.getDeterminant());
   if (screen.empty())
      scoreFrames(packed, frames, this, scores);
   else
      screenFrames(packed, screen, frames, this, scores);
   return scores;
}

std::string GMM::fault() const {
   if (gaussians.size() != nb_gaussians || apriori.size() != nb_gaussians)
      return "The mixture's lists do not hold nb_gaussians entries";
   for (const RCPtr<Gaussian> &g : gaussians)
      if (!g->getMean() || !g->getCovariance()) return "A Gaussian of the mixture is in ID form";
   return "";
}

void GMM::reset_to_accum_mode() {
   nb_frames_aligned = 0;
   for (unsigned k = 0; k < nb_gaussians; k++) {
      gaussians[k]->reset_to_accum_mode();
      apriori[k] = 0;
   }
   mode = ACCUM;
}

void GMM::accum_to_gaussian(unsigned long k, const float *frame) {
   gaussians[k]->accum_frame(frame);
   apriori[k] += 1;
   nb_frames_aligned++;
}

void GMM::to_real() {
   if (mode == REAL) return;
   for (unsigned k = 0; k < nb_gaussians; k++) {
      apriori[k] = std::log(apriori[k] / static_cast<float>(nb_frames_aligned));
      gaussians[k]->to_real();
   }
   for (unsigned k = 0; k < nb_gaussians; k++)
      if (!dynamic_cast<DiagonalCovariance *>(gaussians[k]->getCovariance()))
         refuse("GMM::to_real : a covariance is not diagonal");
   mode = REAL;
}

void GMM::init(const std::vector<float *> &frames) {
   if (nb_gaussians == 0) refuse("GMM::init : the mixture has no Gaussians");
   for (float *frame : frames) accum_to_gaussian(static_cast<unsigned>(rand()) % nb_gaussians, frame);
   to_real();
}

void GMM::kmeans2(const std::vector<float *> &frames, GMM *reference) {
   if (frames.empty()) refuse("GMM::kmeans2 : no frames");
   if (nb_gaussians == 0) refuse("GMM::kmeans2 : the mixture has no Gaussians");
   const std::vector<Score> nearest = reference->minDistance(frames);
   for (const Score &s : nearest)
      if (static_cast<unsigned>(s.gaussian) >= nb_gaussians)
         refuse("GMM::kmeans2 : the reference has more Gaussians than the mixture");
   reset_to_accum_mode();
   for (std::size_t j = 0; j < frames.size(); j++) accum_to_gaussian(nearest[j].gaussian, frames[j]);
   for (unsigned k = 0; k < nb_gaussians; k++)
      if (gaussians[k]->get_accum_count() == 0)
         accum_to_gaussian(k, frames[static_cast<unsigned>(rand()) % frames.size()]);
   to_real();
}

void GMM::kmeans1(const std::vector<float *> &frames, int nb_iterations) {
   for (int i = 0; i < nb_iterations; i++) kmeans2(frames, this);
}

void GMM::binary_split() {
   const unsigned n = nb_gaussians;
   nb_gaussians = 2 * n;
   gaussians.resize(2 * n);
   apriori.resize(2 * n, 0.0f);
   for (unsigned k = 0; k < n; k++) {
      gaussians[n + k] = new Gaussian(*gaussians[k]);
      for (double &m : *gaussians[n + k]->getMean()) m = (1 + ((rand() % 100) - 49.5) * 0.0002) * m;
   }
}

void GMM::split1() {
   if (nb_gaussians == 0) refuse("GMM::split1 : the mixture has no Gaussians");
   unsigned chosen = 0;
   int most = gaussians[0]->get_accum_count();
   for (unsigned k = 1; k < nb_gaussians; k++)
      if (gaussians[k]->get_accum_count() > most) {
         most = gaussians[k]->get_accum_count();
         chosen = k;
      }
   gaussians.emplace_back(new Gaussian(*gaussians[chosen]));
   apriori.push_back(0.0f);
   for (double &m : *gaussians.back()->getMean()) m = 0.00001 * ((rand() % 100) - 49.5) + m;
   nb_gaussians++;
}

void GMM::adaptMAP(const std::vector<float *> &frames, GMM *reference) {
   const std::vector<Score> assigned = reference->score(frames);
   std::vector<float> acc(dimensions);
   for (unsigned k = 0; k < nb_gaussians; k++) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      float c = 0;
      for (std::size_t j = 0; j < frames.size(); j++) {
         if (assigned[j].gaussian != static_cast<int>(k)) continue;
         for (unsigned i = 0; i < dimensions; i++) acc[i] += frames[j][i];
         c += 1;
      }
      if (c > 0)
         for (float &a : acc) a /= c;
      else
         std::cerr << "no data for gaussian " << k << std::endl;
      const float alpha = c / (mapRelevance + c);
      Mean &mean = *gaussians[k]->getMean();
      for (unsigned i = 0; i < dimensions; i++)
         mean[i] = static_cast<double>(acc[i] * alpha) + mean[i] * static_cast<double>(1 - alpha);
   }
}

void GMM::printOn(std::ostream &out) const {
   out << "<GMM " << std::endl;
   out << "<nb_gaussians " << nb_gaussians << ">" << std::endl;
   out << "<mode " << mode << ">" << std::endl;
   out << "<nb_frames_aligned " << nb_frames_aligned << ">" << std::endl;
   out << "<dimensions " << dimensions << ">" << std::endl;
   out << "<apriori " << apriori << ">" << std::endl;
   if (using_gaussianIDs) {
      out << "<gaussianIDs " << gaussianIDs;
   } else {
      out << "<gaussians ";
      writeGaussians(out, gaussians);
   }
   out << ">" << std::endl;
   out << ">\n";
}

void GMM::readFrom(std::istream &in) {
   readItems(in, "GMM", [&](const std::string &key) {
      if (key == "nb_gaussians") {
         readCount(in, nb_gaussians, "GMM", key, maxGaussians);
      } else if (key == "mode") {
         in >> mode;
      } else if (key == "nb_frames_aligned") {
         in >> nb_frames_aligned;
      } else if (key == "dimensions") {
         readCount(in, dimensions, "GMM", key, maxDimension);
      } else if (key == "apriori") {
         in >> apriori;
      } else if (key == "gaussians") {
         readGaussians(in, gaussians);
         using_gaussianIDs = false;
      } else if (key == "gaussianIDs") {
         in >> gaussianIDs;
         using_gaussianIDs = true;
      } else {
         return false;
      }
      return true;
   });
   // Scoring and training index the lists by nb_gaussians and the parts by
   // dimensions: a text that disagrees with itself is refused here.
   const std::size_t listed = using_gaussianIDs ? gaussianIDs.size() : gaussians.size();
   if (apriori.size() != nb_gaussians || listed != nb_gaussians)
      throw new ParsingException("GMM::readFrom : nb_gaussians does not match the lists");
   for (const RCPtr<Gaussian> &g : gaussians) {
      const Mean *mean = g->getMean();
      const Covariance *cov = g->getCovariance();
      if ((mean && (mean->getDimension() != static_cast<int>(dimensions))) || (cov && cov->size() != dimensions))
         throw new ParsingException("GMM::readFrom : a Gaussian's dimension differs from the mixture's");
   }
}

std::istream &operator>>(std::istream &in, GMM &gmm) {
   if (isValidType(in, "GMM")) gmm.readFrom(in);
   return in;
}

static int GMM_registered = Object::addObjectType<GMM>("GMM", new ObjectFactory<GMM>("GMM"));

}  // namespace NV

// Packing for fast diagonal scoring.
#include <memory>

#include "DiagGMM.h"

namespace NV {

DiagGMM *GMM::createDiagGMM() const {
   const std::string why = fault();
   if (!why.empty()) throw new GeneralException(why + " in GMM::createDiagGMM()", __FILE__, __LINE__);
   // Owned until complete: a refused Gaussian leaves nothing behind.
   std::unique_ptr<DiagGMM> packed(new DiagGMM);
   const int dim = static_cast<int>(dimensions);
   packed->allocate(dim, static_cast<int>(nb_gaussians));
   for (unsigned k = 0; k < nb_gaussians; k++) {
      const Gaussian &g = *gaussians[k];
      const auto *cov = dynamic_cast<const DiagonalCovariance *>(g.getCovariance());
      if (!cov) throw new GeneralException("Covariance not diagonal in GMM::createDiagGMM()", __FILE__, __LINE__);
      const Mean &mean = *g.getMean();
      if (mean.size() < dimensions || cov->size() < dimensions)
         throw new GeneralException("A Gaussian is shorter than the mixture's dimensions in GMM::createDiagGMM()",
                                    __FILE__, __LINE__);
      auto &inverse = const_cast<DiagonalCovariance &>(*cov);
      float *meanRow = packed->meanRow(k);
      float *weightRow = packed->weightRow(k);
      float c = 0.0f;
      for (int i = 0; i < dim; i++) {
         meanRow[i] = static_cast<float>(mean[i]);
         weightRow[i] = -static_cast<float>(inverse[i]);
         c = static_cast<float>(0.5 * std::log(inverse[i]) + c);
      }
      weightRow[dim] = apriori[k] + c;
   }
   return packed.release();
}

}  // namespace NV
