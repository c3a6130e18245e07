/*
 * Applies per-sample rules to frames and reduces frames to single figures, with no state between
 * calls. Most rules go through eachElement, which checks the lengths and reads each sample before
 * writing its place; square root and gain hand the whole frame to vector routines with an int
 * count, which length() guards. The reductions differ in where they round: some accumulate in
 * float, others in double.
 */
#include "dsp_frame.h"

#include <cmath>
#include <limits>

#include "dsp_check.h"
#include "fmath.h"
#include "vec.h"

namespace NV::dsp {

namespace {

template <class F>
void eachElement(std::span<const float> in, std::span<float> out, F rule) {
   require(out.size() == in.size(), "element-wise rule: output and input lengths differ");
   for (std::size_t i = 0; i < in.size(); ++i) out[i] = rule(in[i]);
}

int length(std::span<const float> x) {
   require(x.size() <= std::size_t(std::numeric_limits<int>::max()), "frame too long");
   return static_cast<int>(x.size());
}

}  // namespace

void logFrame(std::span<const float> in, std::span<float> out, bool fast) {
   // Adding the smallest normal float makes std::log give about -87.3 for an input of 0 instead of
   // minus infinity; in ordinary values it is lost to rounding.
   constexpr float tiny = std::numeric_limits<float>::min();
   if (fast)
      eachElement(in, out, [](float x) { return flog(x + tiny); });
   else
      eachElement(in, out, [](float x) { return std::log(x + tiny); });
}

void expFrame(std::span<const float> in, std::span<float> out, bool fast) {
   if (fast)
      eachElement(in, out, [](float x) { return fexp(x); });
   else
      eachElement(in, out, [](float x) { return std::exp(x); });
}

void absFrame(std::span<const float> in, std::span<float> out) {
   eachElement(in, out, [](float x) { return x < 0.0f ? -x : x; });
}

void sqrtFrame(std::span<const float> in, std::span<float> out) {
   require(out.size() == in.size(), "square root: output and input lengths differ");
   vec_sqrt(in.data(), out.data(), length(in));
}

void powFrame(std::span<const float> in, std::span<float> out, float exponent) {
   // Zero, negative and NaN inputs all give 0, even when the exponent is 0.
   eachElement(in, out, [exponent](float x) { return x > 0.0f ? std::pow(x, exponent) : 0.0f; });
}

void floorFrame(std::span<const float> in, std::span<float> out, float threshold) {
   eachElement(in, out, [threshold](float x) { return threshold > x ? threshold : x; });
}

void gainFrame(std::span<const float> in, std::span<float> out, float gain) {
   require(out.size() == in.size(), "gain: output and input lengths differ");
   vec_mul_scal(gain, in.data(), out.data(), length(in));
}

// Coefficients start at the constant term: (1, 2, 3) at x = 2 gives 1 + 4 + 12 = 17.
void polyFrame(std::span<const float> in, std::span<const float> coef, std::span<float> out) {
   eachElement(in, out, [coef](float x) {
      float sum = 0.0f, power = 1.0f;
      for (float c : coef) {
         sum = sum + c * power;
         power = power * x;
      }
      return sum;
   });
}

float amplitude(std::span<const float> x) {
   float sum = 0.0f;
   for (float v : x) sum += v * v;
   // The offset gives a silent frame an amplitude of 0.01.
   return static_cast<float>(std::sqrt(static_cast<double>(sum) + 0.0001));
}

float meanSquare(std::span<const float> x) {
   double sum = 0.0;
   for (float v : x) sum += v * v;
   return static_cast<float>(sum / static_cast<double>(x.size()));
}

float zeroCrossings(std::span<const float> x) {
   float count = 0.0f;
   // A sample of exactly 0 makes both its products 0, so (1, 0, -1) counts no crossing.
   for (std::size_t i = 0; i + 1 < x.size(); ++i)
      if (x[i] * x[i + 1] < 0.0f) count += 1.0f;
   return count;
}

float entropy(std::span<const float> x) {
   float sum = 0.0f;
   for (float v : x) sum += v * v;
   const float r = 1.0f / sum;
   float h = 0.0f;
   for (float v : x) {
      // A zero would contribute 0 * log(0), which is NaN. The skip also lets an all-zero frame,
      // where r is infinite, return 0.
      if (v == 0.0f) continue;
      const float p = (v * r) * v;
      h = h - p * std::log(p);
   }
   return h;
}

float cosineSimilarity(std::span<const float> a, std::span<const float> b) {
   require(a.size() == b.size(), "cosine similarity of frames of different lengths");
   double ab = 0.0, aa = 0.0, bb = 0.0;
   for (std::size_t i = 0; i < a.size(); ++i) {
      ab += a[i] * b[i];
      aa += a[i] * a[i];
      bb += b[i] * b[i];
   }
   return static_cast<float>(ab / std::sqrt(aa * bb));
}

Peak argMax(std::span<const float> x, int first, int last) {
   Peak best{std::numeric_limits<float>::lowest(), 0};
   // An empty range returns before the bounds are checked. Below, the strict comparison keeps the
   // first of equal maxima.
   if (first > last) return best;
   require(first >= 0 && std::size_t(last) < x.size(), "search range outside the frame");
   for (int i = first; i <= last; ++i)
      if (x[i] > best.value) best = {x[i], i};
   return best;
}

void normalizeFrame(std::span<const float> in, std::span<float> out) {
   float sum = 0.0f;
   for (float v : in) sum += v;
   // The sum is finished before the first write, so out may be the same buffer as in; (1, 3)
   // becomes (0.25, 0.75).
   const float r = 1.0f / sum;
   eachElement(in, out, [r](float x) { return x * r; });
}

}  // namespace NV::dsp
