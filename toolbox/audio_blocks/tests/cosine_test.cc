/*
 * Checks the cosine kernels against three kinds of reference: scipy through a Python helper,
 * values known in closed form, and the MDCT sum written out directly. FastDct and TableDct must
 * agree with each other, and FastIdct must undo them. Mdct is the one kernel tested here with
 * state: it joins each frame to the one before, so its test keeps its own copy of the previous
 * frame. The last test lists the lengths and buffer sizes that must throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "dsp_cosine.h"
#include "nvtest.h"
#include "reference.h"

using namespace NV::dsp;
using NV::test::noise;
using NV::test::pythonReference;
using NV::test::thrownMessage;

namespace {

// The output has exactly n values, because transform refuses other sizes, while x may be longer
// than n.
std::vector<float> fastDct(const std::vector<float> &x, int n) {
   FastDct dct(n);
   std::vector<float> y(n);
   dct.transform(x, y);
   return y;
}

std::vector<float> fastIdct(const std::vector<float> &x, int n) {
   FastIdct idct(n);
   std::vector<float> y(n);
   idct.transform(x, y);
   return y;
}

std::vector<float> tableDct(const std::vector<float> &x, int n, int outputs) {
   TableDct dct(n, outputs);
   std::vector<float> y(outputs);
   dct.transform(x, y);
   return y;
}

// The MDCT as it is defined, in long double.
std::vector<double> mdctDefinition(const std::vector<double> &z) {
   // The input holds two frames, so points is 2n and the scale 4 / points equals 2 / n. The
   // division by 4.0L keeps fractions: for n = 3 the shift is 6 / 4 = 1.5, which integer division
   // would cut to 1.
   const std::size_t points = z.size(), n = points / 2;
   std::vector<double> y(n);
   const long double pi = std::numbers::pi_v<long double>;
   for (std::size_t k = 0; k < n; ++k) {
      long double sum = 0;
      for (std::size_t j = 0; j < points; ++j)
         sum += z[j] * std::cos((2 * pi / points) * (j + 0.5L + points / 4.0L) * (k + 0.5L));
      y[k] = static_cast<double>(4.0L / points * sum);
   }
   return y;
}

}  // namespace

TEST(CosineTransforms, MatchScipy) {
   for (int n : {1, 2, 3, 4, 7, 24, 25, 64, 257}) {
      const int frames = 3;
      const std::vector<float> x = noise(std::size_t(n) * frames, 10.0f, n);
      const std::vector<double> want = pythonReference("cosine", {std::to_string(n)}, x);
      // The reference returns the DCT of all frames and then their IDCT. For n = 7 that is 42
      // values for 21 inputs, with the IDCT starting at 21.
      ASSERT_EQ(want.size(), 2 * x.size());
      const double *wantDct = want.data(), *wantIdct = want.data() + x.size();
      // Rounding errors add up with the length, so the allowance grows too: 4e-6 for n = 1, about
      // 1e-3 for n = 257.
      const double tolerance = 4e-6 * n;
      for (int f = 0; f < frames; ++f) {
         const std::vector<float> frame(x.begin() + f * n, x.begin() + (f + 1) * n);
         const std::vector<float> fast = fastDct(frame, n), table = tableDct(frame, n, n),
                                  inverse = fastIdct(frame, n);
         for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(fast[k], wantDct[f * n + k], tolerance)
                << "fast, n = " << n << " k = " << k;
            EXPECT_NEAR(table[k], wantDct[f * n + k], tolerance)
                << "table, n = " << n << " k = " << k;
            EXPECT_NEAR(inverse[k], wantIdct[f * n + k], tolerance)
                << "inverse, n = " << n << " k = " << k;
         }
      }
   }
}

TEST(CosineTransforms, KnownFramesAndRoundTrips) {
   // With orthonormal scaling the first value is sqrt(1/4) = 0.5, and value k is sqrt(2/4) * cos(k
   // * pi / 8), so for k = 1 it is 0.7071 * 0.9239 = 0.6533.
   const std::vector<float> impulse{1, 0, 0, 0};
   const std::vector<float> want{0.5f, 0.6532815f, 0.5f, 0.2705981f};
   const std::vector<float> fast = fastDct(impulse, 4), table = tableDct(impulse, 4, 4);
   for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(fast[k], want[k], 1e-6);
      EXPECT_NEAR(table[k], want[k], 1e-6);
   }
   const std::vector<float> back = fastIdct(fast, 4);
   for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], impulse[k], 1e-6);

   // A constant a gives a*sqrt(N) first and nothing else.
   for (int n : {5, 8}) {
      const std::vector<float> flat(n, 3.0f);
      for (const std::vector<float> &y : {fastDct(flat, n), tableDct(flat, n, n)}) {
         EXPECT_NEAR(y[0], 3.0f * std::sqrt(float(n)), 1e-5);
         for (int k = 1; k < n; ++k) EXPECT_NEAR(y[k], 0.0f, 1e-5) << n << " " << k;
      }
   }

   // Fewer outputs than inputs: the first ones; frames longer than N: the first N values.
   const std::vector<float> x = noise(6, 1.0f, 3);
   // The table sums and the fast transform round differently, so they are compared with a
   // tolerance. The same fast transform on the same first four values must match exactly.
   const std::vector<float> firstTwo = tableDct(x, 4, 2),
                            head = fastDct({x.begin(), x.begin() + 4}, 4);
   EXPECT_NEAR(firstTwo[0], head[0], 1e-6);
   EXPECT_NEAR(firstTwo[1], head[1], 1e-6);
   EXPECT_EQ(fastDct(x, 4), head);

   for (int n : {1, 2, 9, 10, 33}) {
      const std::vector<float> frame = noise(n, 5.0f, n);
      const std::vector<float> again = fastIdct(fastDct(frame, n), n);
      for (int j = 0; j < n; ++j) EXPECT_NEAR(again[j], frame[j], 1e-5 * n) << n;
   }
}

TEST(Mdct, WindowIsPowerComplementary) {
   Mdct mdct(8);
   // A reference into mdct, which therefore has to outlive w.
   const std::vector<double> &w = mdct.window();
   const double half[] = {0.0150906, 0.1319773, 0.3420093, 0.5909005,
                          0.8067445, 0.9396966, 0.9912527, 0.9998861};
   // The loop reads up to w[15], so a window of another size must stop the test first.
   ASSERT_EQ(w.size(), 16u);
   for (int j = 0; j < 8; ++j) {
      EXPECT_NEAR(w[j], half[j], 1e-7);
      EXPECT_NEAR(w[15 - j], half[j], 1e-7);
      // The squares of the two weights that a sample gets, once in each of two successive
      // transforms, add up to 1. Overlapping the inverse transforms restores the signal only under
      // this condition. For j = 0: 0.0150906 squared plus 0.9998861 squared.
      EXPECT_NEAR(w[j] * w[j] + w[j + 8] * w[j + 8], 1.0, 1e-15);
   }
}

// Powers of two take the fast path, other lengths the direct sum; both must
// give the definition over the windowed pair of frames.
TEST(Mdct, EqualsTheDefinitionOverConsecutiveFrames) {
   for (int n : {1, 2, 3, 8, 12, 16, 64, 256}) {
      Mdct mdct(n);
      const std::vector<double> &w = mdct.window();
      // The first frame is joined to silence, as a new Mdct must do.
      std::vector<float> previous(n, 0.0f);
      for (int t = 0; t < 3; ++t) {
         const std::vector<float> frame = noise(n, 1000.0f, 31 * n + t);
         std::vector<float> out(n);
         mdct.process(frame, out);
         std::vector<double> z(2 * n);
         for (int j = 0; j < n; ++j) {
            // The older frame takes the rising half of the window and the new one the falling
            // half; swapping them would give another transform.
            z[j] = previous[j] * w[j];
            z[n + j] = frame[j] * w[n + j];
         }
         const std::vector<double> want = mdctDefinition(z);
         // The allowance is relative for large values and absolute near zero: about 1e-3 for a
         // value of 1000, and 1e-6 for 0.
         for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[k], want[k], 1e-6 * (1 + std::abs(want[k])))
                << n << " frame " << t << " k " << k;
         // Replaced only now, because z above needs the old frame.
         previous = frame;
      }
   }
}

TEST(CosineTransforms, Refusals) {
   std::vector<float> three(3), four(4), five(5);
   FastDct dct(4);
   FastIdct idct(4);
   TableDct table(4, 2);
   Mdct mdct(4);
   // The kernels have length 4 and the table has two outputs, so each call breaks one rule at a
   // time. The short table frame, for example, comes with a correct output of two values. The
   // large table would need 2^40 entries, a product that no longer fits in a 32-bit int.
   const struct {
      const char *what;
      std::function<void()> call;
   } cases[] = {
       {"DCT of length 0", [] { FastDct(0); }},
       {"IDCT of negative length", [] { FastIdct(-2); }},
       {"table without outputs", [] { TableDct(4, 0); }},
       {"table too large", [] { TableDct(1 << 20, 1 << 20); }},
       {"MDCT of length 0", [] { Mdct(0); }},
       {"short DCT frame", [&] { dct.transform(three, four); }},
       {"DCT output size", [&] { dct.transform(four, five); }},
       {"short IDCT frame", [&] { idct.transform(three, four); }},
       {"table output size", [&] { table.transform(four, four); }},
       {"short table frame", [&] { table.transform(three, std::span(four).first(2)); }},
       {"short MDCT frame", [&] { mdct.process(three, four); }},
       {"MDCT output size", [&] { mdct.process(four, three); }},
   };
   for (const auto &c : cases) EXPECT_FALSE(thrownMessage(c.call).empty()) << c.what;
}
