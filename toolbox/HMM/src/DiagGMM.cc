/*
 * Scores frames against a mixture of diagonal Gaussians held as packed, aligned float rows, trains
 * such a mixture, and moves it to and from text and binary form. Sizes change only in allocate,
 * which gives each component a zeroed mean row and weight row. train runs DiagGMMTrainer on
 * separate arrays, then packs the result so that score needs one weighted squared distance per
 * component. In the trainer, var changes meaning during a pass: smooth turns variances into
 * inverses, expectation reads those, and maximise writes variances back, so the three must run in
 * that order.
 */
#include "DiagGMM.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "BinIO.h"
#include "IExtensions.h"
#include "number_io.h"
#include "model_text.h"
#include "vec.h"

namespace NV {

namespace {

// The tests on dim come first, so augmentedDim only sees a dimension in range. The factor 2 counts
// the mean row and the weight row of each component.
bool sizesFit(int dim, int nbGauss) {
   return dim >= 0 && dim <= DiagGMM::maxDim && nbGauss >= 0 && nbGauss <= DiagGMM::maxGauss &&
          2L * nbGauss * DiagGMM::augmentedDim(dim) <= DiagGMM::maxFloats;
}

std::string sizesText(int dim, int nbGauss) {
   return std::to_string(nbGauss) + " components of dimension " + std::to_string(dim) + " are out of range";
}

// Variances are floored so that no inverse variance blows up.
constexpr double kVarianceFloor = 0.001;
float floored(float variance) { return variance < kVarianceFloor ? static_cast<float>(kVarianceFloor) : variance; }

// Frames up to this length are augmented on the stack.
constexpr int kStackFrame = 256;

}  // namespace

void DiagGMM::allocate(int newDim, int newGauss) {
   if (!sizesFit(newDim, newGauss))
      throw new GeneralException("DiagGMM: " + sizesText(newDim, newGauss), __FILE__, __LINE__);
   const int newAug = augmentedDim(newDim);
   // The 32 spare bytes cover the alignment below, which moves the start up by at most 31: address
   // 40 becomes (40 + 31) & ~31 = 64, while 64 stays 64.
   const std::size_t bytes = static_cast<std::size_t>(newGauss) * 2 * newAug * sizeof(float) + 32;
   // The trailing () zeroes the block. train never writes entry dim of a mean row or the padding
   // after it, and score counts on the zero there.
   storage.reset(new unsigned char[bytes]());
   const auto start = reinterpret_cast<std::uintptr_t>(storage.get());
   data = reinterpret_cast<float *>((start + 31) & ~static_cast<std::uintptr_t>(31));
   dim = newDim;
   augDim = newAug;
   nbGauss = newGauss;
}

float mahalanobis4_SSE(const float *, const float *, const float *, int) {
   throw new GeneralException("Trying to use SSE routine, but code not compiled for SSE support", __FILE__, __LINE__);
}

float DiagGMM::score(const float *frame) const {
   if (nbGauss == 0 || !data) return 0;
   alignas(32) float onStack[kStackFrame];
   std::vector<float> onHeap;
   float *x = onStack;
   if (augDim > kStackFrame) {
      onHeap.resize(augDim);
      x = onHeap.data();
   }
   vec_copy(frame, x, dim);
   // In a trained mixture this 1 meets a mean entry of 0, so weightRow(k)[dim] enters the score as
   // a constant. The padding is cleared because the distance runs over augDim entries, not dim.
   x[dim] = 1.0f;
   for (int d = dim + 1; d < augDim; d++) x[d] = 0.0f;

   const bool sse = IExtensions::haveSSE();
   float best = 0;
   for (int k = 0; k < nbGauss; k++) {
      const float s = sse ? mahalanobis4_SSE(x, meanRow(k), weightRow(k), augDim)
                          : vec_mahalanobis2<float>(x, meanRow(k), weightRow(k), augDim);
      // The first component seeds best. Scores can all be negative, and the initial 0 would then
      // win: -7 and -3 must give -3.
      if (k == 0 || s > best) best = s;
   }
   return best;
}

// Members are initialised in declaration order, so mean has to be declared before var, s1 and s2,
// which take their size from it.
DiagGMMTrainer::DiagGMMTrainer(int _dim, int _nbGauss)
    : dim(_dim), nbGauss(_nbGauss), mean(static_cast<std::size_t>(dim) * nbGauss),
      var(mean.size()), weight(nbGauss), s1(mean.size()), s2(mean.size()), count(nbGauss), norm(nbGauss) {}

// Fits one Gaussian to all frames in slot 0, from which split grows the rest. The list must not be
// empty, as the sums are divided by its length; train checks that first.
void DiagGMMTrainer::globalStatistics(const std::vector<float *> &frames) {
   for (int d = 0; d < dim; d++) s1[at(0, d)] = s2[at(0, d)] = 0;
   for (const float *x : frames)
      for (int d = 0; d < dim; d++) {
         s1[at(0, d)] += x[d];
         s2[at(0, d)] += x[d] * x[d];
      }
   const double n = static_cast<double>(frames.size());
   count[0] = n;
   double g = 1;
   for (int d = 0; d < dim; d++) {
      const float mu = static_cast<float>(s1[at(0, d)] / n);
      // Variance as mean square minus squared mean: values 1 and 3 give sums 4 and 10, so mu is 2
      // and v is 10 / 2 - 4 = 1.
      const float v = floored(static_cast<float>(s2[at(0, d)] / n - mu * mu));
      mean[at(0, d)] = mu;
      var[at(0, d)] = v;
      g *= v;
   }
   norm[0] = 1 / std::sqrt(g);
   weight[0] = 1;
}

// Turns components 0 to m - 1 into 2m by moving each pair of halves apart. It needs plain
// variances in var, as globalStatistics and maximise leave them.
void DiagGMMTrainer::split(int m) {
   for (int k = 0; k < m; k++) {
      norm[k + m] = norm[k];
      for (int d = 0; d < dim; d++) {
         var[at(k + m, d)] = var[at(k, d)];
         const int r = rand() % 100;
         // The factor runs from -0.495 (r = 0) to 0.495 (r = 99) standard deviations and cannot be
         // 0, which would need r = 49.5. Identical halves would get identical statistics and never
         // separate.
         const float delta = static_cast<float>((r * 0.01 - 0.495) * std::sqrt(static_cast<double>(var[at(k, d)])));
         // The copy must be taken before the line below shifts the original, or both shifts would
         // cancel and leave the copy at the old mean.
         mean[at(k + m, d)] = mean[at(k, d)] + delta;
         mean[at(k, d)] = mean[at(k, d)] - delta;
      }
   }
}

// Prepares a pass: clears the counts and sums, and pulls each variance towards the average over
// the K components before inverting it. The totals are complete before any variance is
// overwritten.
void DiagGMMTrainer::smooth(int K) {
   std::vector<float> total(dim, 0.0f);
   for (int k = 0; k < K; k++) {
      count[k] = 0;
      for (int d = 0; d < dim; d++) {
         s1[at(k, d)] = s2[at(k, d)] = 0;
         total[d] += var[at(k, d)];
      }
   }
   for (int d = 0; d < dim; d++)
      for (int k = 0; k < K; k++) {
         float &v = var[at(k, d)];
         // With variances 1 and 3, total is 4: the first becomes 0.7 + 0.3 * 4 / 2 = 1.3 and the
         // second 2.1 + 0.6 = 2.7.
         v = static_cast<float>(0.7 * v + 0.3 * total[d] / K);
         v = 1.0f / v;
      }
}

// Shares each frame among the K components in proportion to their densities, and adds the shares
// to count, s1 and s2. The sums build on what smooth cleared, so one call covers the whole frame
// list.
void DiagGMMTrainer::expectation(const std::vector<float *> &frames, int K, std::ostream &log) {
   std::vector<double> dist(K), p(K);
   std::vector<float> gamma(K);
   for (const float *x : frames) {
      std::fill(dist.begin(), dist.end(), 0.0);
      for (int d = 0; d < dim; d++) {
         const float xd = x[d];
         const float *mu = &mean[at(0, d)];
         const float *lambda = &var[at(0, d)];
         for (int k = 0; k < K; k++) {
            const float diff = xd - mu[k];
            dist[k] += lambda[k] * (diff * diff);
         }
      }
      double total = 0;
      for (int k = 0; k < K; k++) {
         p[k] = norm[k] * std::exp(-dist[k]);
         total += p[k];
      }
      if (total < 1e-120) log << total << " ";
      for (int k = 0; k < K; k++) {
         // Densities 0.3 and 0.1 give shares 0.75 and 0.25. If every exponential underflows, total
         // is 0; the small constant then keeps the shares at 0 instead of NaN, and the frame
         // counts for no component.
         gamma[k] = static_cast<float>(p[k] / (total + 1e-120));
         count[k] += gamma[k];
      }
      for (int d = 0; d < dim; d++) {
         const float xd = x[d];
         double *sum = &s1[at(0, d)];
         double *squares = &s2[at(0, d)];
         for (int k = 0; k < K; k++) {
            const float t = xd * gamma[k];
            sum[k] += t;
            squares[k] += xd * t;
         }
      }
   }
}

void DiagGMMTrainer::maximise(int K) {
   float total = 0;
   for (int k = 0; k < K; k++) {
      total = static_cast<float>(total + count[k]);
      // The small constant keeps inv finite for a component with no frames. Its sums are 0 too, so
      // it gets mean 0 and the floor variance.
      const float inv = static_cast<float>(1 / (count[k] + 1e-10));
      double g = 1;
      for (int d = 0; d < dim; d++) {
         const float mu = static_cast<float>(inv * s1[at(k, d)]);
         const float v = floored(static_cast<float>(inv * s2[at(k, d)] - mu * mu));
         mean[at(k, d)] = mu;
         var[at(k, d)] = v;
         g *= v;
      }
      norm[k] = 1 / std::sqrt(g);
   }
   // A separate loop, because the total is known only after all K counts have been added.
   for (int k = 0; k < K; k++) weight[k] = static_cast<float>(count[k] / (total + 1e-10));
}

namespace {

// The trained mixture in the GMM text form, with its frame counts and weights;
// lambda holds the inverse variances, component-major.
void printAsGMM(std::ostream &out, const DiagGMMTrainer &t, const std::vector<float> &lambda, std::size_t frames) {
   out << "<GMM\n<nb_gaussians " << t.nbGauss << ">\n";
   out << "<mode 0>\n<nb_frames_aligned " << frames << ">\n";
   out << "<dimensions " << t.dim << ">\n";
   out << "<apriori <Vector ";
   // An empty component has no log weight; the floor keeps the text readable.
   for (float w : t.weight) out << std::log(w > 0 ? static_cast<double>(w) : 1e-10) << " ";
   out << "> >" << std::endl;
   out << "<gaussians <Vector ";
   for (int k = 0; k < t.nbGauss; k++) {
      out << " <Gaussian" << std::endl;
      // Counts are sums of fractional shares, so they are rounded: 2.6 is written as 3.
      out << "<dimension " << t.dim << "> <accum_count " << std::lround(t.count[k]) << ">" << std::endl;
      out << "<mean <Mean" << std::endl;
      out << "<dimension " << t.dim << " > <mode 1>" << std::endl;
      out << "<data ";
      for (int d = 0; d < t.dim; d++) out << t.mean[t.at(k, d)] << " ";
      out << "> >" << std::endl;
      out << ">" << std::endl;
      out << "<covariance <DiagonalCovariance" << std::endl;
      out << "<dimension " << t.dim << ">\n<mode 3>\n";
      out << "<data ";
      for (int d = 0; d < t.dim; d++) out << lambda[static_cast<std::size_t>(k) * t.dim + d] << " ";
      out << ">\n>\n>\n>\n";
   }
   out << ">\n>\n>\n";
}

}  // namespace

void DiagGMM::train(const std::vector<float *> &frames, int newDim, int newGauss, int levels) {
   if (frames.empty()) throw new GeneralException("DiagGMM::train : no frames to train on", __FILE__, __LINE__);
   // The range test on levels runs before the shift, keeping 1 << levels within an int.
   if (levels < 0 || levels > 30 || newGauss != 1 << levels)
      throw new GeneralException("DiagGMM::train : " + std::to_string(newGauss) + " components for " +
                                     std::to_string(levels) + " levels",
                                 __FILE__, __LINE__);
   allocate(newDim, newGauss);
   DiagGMMTrainer t(dim, nbGauss);
   t.globalStatistics(frames);
   for (int level = 0; level < levels; level++) {
      std::cerr << "level " << level << std::endl;
      // Level 0 splits 1 component into 2, level 1 splits 2 into 4, and the last level ends at
      // nbGauss. With levels at 0 the global Gaussian is the whole result.
      t.split(1 << level);
      const int K = 2 << level;
      for (int pass = 0; pass < 20; pass++) {
         t.smooth(K);
         t.expectation(frames, K, std::cout);
         t.maximise(K);
      }
   }

   std::vector<float> lambda(static_cast<std::size_t>(nbGauss) * dim);
   for (int k = 0; k < nbGauss; k++) {
      float *meanOut = meanRow(k);
      float *weightOut = weightRow(k);
      float h = 0;
      for (int d = 0; d < dim; d++) {
         const float l = 1.0f / t.var[t.at(k, d)];
         lambda[static_cast<std::size_t>(k) * dim + d] = l;
         meanOut[d] = t.mean[t.at(k, d)];
         // Negated, so a frame further from the mean scores lower.
         weightOut[d] = -l;
         h = static_cast<float>(0.5 * std::log(l) + h);
      }
      // h is half the sum of the log inverse variances. For weight 0.5 and variances 1 and 0.25, h
      // is 0.5 * log 4 = 0.693 and the constant is -0.693 + 0.693 = 0.
      weightOut[dim] = static_cast<float>(std::log(t.weight[k] + 1e-10) + h);
   }
   printAsGMM(std::cout, t, lambda, frames.size());
}

void DiagGMM::printOn(std::ostream &out) const {
   out << "<DiagGMM " << std::endl;
   out << "<nbGauss " << nbGauss << ">" << std::endl;
   out << "<dimensions " << dim << ">" << std::endl;
   out << "<data ";
   for (int k = 0; k < nbGauss; k++) {
      // Each row is written up to and including entry dim, which holds the constant in a weight
      // row. The padding is left out, since allocate recreates it as zeros on reading.
      for (int d = 0; d <= dim; d++) out << meanRow(k)[d] << " ";
      for (int d = 0; d <= dim; d++) out << weightRow(k)[d] << " ";
      out << std::endl;
   }
   out << ">\n>\n";
}

void DiagGMM::readFrom(std::istream &in) {
   // Sizes take effect with the data that follows them, so the rows always
   // match the sizes the object reports.
   int newGauss = nbGauss, newDim = dim;
   bool gotGauss = false, gotDim = false;
   readItems(in, "DiagGMM", [&](const std::string &key) {
      if (key == "nbGauss") {
         in >> newGauss;
         gotGauss = true;
      } else if (key == "dimensions") {
         in >> newDim;
         gotDim = true;
      } else if (key == "data") {
         // The sizes decide how many numbers to read, so both must come before the data.
         if (!gotGauss || !gotDim)
            throw new ParsingException("DiagGMM::readFrom : data before nbGauss and dimensions");
         if (!sizesFit(newDim, newGauss)) throw new ParsingException("DiagGMM::readFrom : " + sizesText(newDim, newGauss));
         allocate(newDim, newGauss);
         for (int k = 0; k < nbGauss && in; k++) {
            for (int d = 0; d <= dim; d++) readNumber(in, meanRow(k)[d]);
            for (int d = 0; d <= dim; d++) readNumber(in, weightRow(k)[d]);
         }
      } else {
         return false;
      }
      return true;
   });
   // Equal sizes mean the rows already fit. Otherwise only an empty mixture may come without data,
   // as it has no rows; sizes given alone or changed after the data are refused.
   if (newGauss == nbGauss && newDim == dim) return;
   if (newGauss == 0 && sizesFit(newDim, 0)) {
      allocate(newDim, 0);
      return;
   }
   throw new ParsingException("DiagGMM::readFrom : nbGauss and dimensions without data");
}

void DiagGMM::serialize(std::ostream &out) const {
   out << "{DiagGMM " << std::endl << "|";
   BinIO::write<int>(out, &nbGauss, 1);
   BinIO::write<int>(out, &dim, 1);
   for (int k = 0; k < nbGauss; k++) {
      BinIO::write<float>(out, meanRow(k), dim + 1);
      BinIO::write<float>(out, weightRow(k), dim + 1);
   }
   out << "}" << std::endl;
}

// Mirrors serialize from just after the bar: component count, dimension, then the rows. The sizes
// are checked before allocate uses them.
void DiagGMM::unserialize(std::istream &in) {
   int newGauss = 0, newDim = 0;
   BinIO::read<int>(in, &newGauss, 1);
   BinIO::read<int>(in, &newDim, 1);
   if (!in) throw new ParsingException("DiagGMM::unserialize : no sizes");
   if (!sizesFit(newDim, newGauss)) throw new ParsingException("DiagGMM::unserialize : " + sizesText(newDim, newGauss));
   allocate(newDim, newGauss);
   for (int k = 0; k < nbGauss; k++) {
      BinIO::read<float>(in, meanRow(k), dim + 1);
      BinIO::read<float>(in, weightRow(k), dim + 1);
   }
   if (!in) throw new ParsingException("DiagGMM::unserialize : the data end early");
   char close = 0;
   in >> close;
}

std::istream &operator>>(std::istream &in, DiagGMM &gmm) { return readTyped(in, gmm, "DiagGMM"); }

static int DiagGMM_registered = Object::addObjectType<DiagGMM>("DiagGMM", new ObjectFactory<DiagGMM>("DiagGMM"));

}  // namespace NV
