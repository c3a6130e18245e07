/*
 * Checks the real transform behind FFTWrap and the dsp helpers around it in three ways: bit for
 * bit against plain loops, within a tolerance against a Python reference, and on tiny frames
 * worked by hand. A frame of n samples becomes n floats: the sum in slot 0, the real part of bin k
 * in slot k, its imaginary part in slot n - k and, for even n, the Nyquist value in slot n / 2.
 * The plain loops fix the order of operations and each rounding to float, so reordering them
 * changes what the bit tests demand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "dsp_fft.h"
#include "dsp_split.h"
#include "nvtest.h"
#include "reference.h"

using namespace NV;
using NV::test::noise;
using NV::test::pythonReference;
using NV::test::thrownMessage;

namespace {

// The transform's loops as they are defined, angle by angle, with no table.
std::vector<float> plainRfft(const std::vector<float> &x) {
   const int n = static_cast<int>(x.size());
   std::vector<float> h(n, 0.0f);
   if (n == 0) return h;
   // The step is rounded to float before any angle is made from it, and the angles below inherit
   // that rounding.
   const float s = static_cast<float>(2.0 * std::numbers::pi / n);
   // Bins with both a real and an imaginary part: 1 for n = 4, 1 and 2 for n = 5, none for n = 1
   // or 2. Slots 0 and n / 2 are filled separately below.
   for (int k = 1; k < (n + 1) / 2; ++k)
      for (int j = 0; j < n; ++j) {
         // The grouping counts: j * s is rounded to float first, then its product with k.
         // Computing (k * j) * s could give another last bit.
         const float theta = static_cast<float>(k) * (static_cast<float>(j) * s);
         // Product and sum are taken in double and rounded to float once per sample, so the
         // running value carries float precision from one step to the next.
         h[k] = static_cast<float>(h[k] + static_cast<double>(x[j]) * std::cos(double(theta)));
         h[n - k] =
             static_cast<float>(h[n - k] - static_cast<double>(x[j]) * std::sin(double(theta)));
      }
   h[0] = 0.0f;
   for (int j = 0; j < n; ++j) h[0] += x[j];
   // At the Nyquist bin the cosine is +1 and -1 in turn, so no angle is needed: {1, 2, 3, 4} gives
   // 1 - 2 + 3 - 4 = -2. An odd length has no such bin.
   if (n % 2 == 0) {
      h[n / 2] = 0.0f;
      for (int j = 0; j < n; ++j) h[n / 2] = (j % 2 == 0) ? h[n / 2] + x[j] : h[n / 2] - x[j];
   }
   return h;
}

std::vector<float> plainIrfft(const std::vector<float> &h) {
   const int n = static_cast<int>(h.size());
   std::vector<float> y(n);
   if (n == 0) return y;
   const float s = static_cast<float>(2.0 * std::numbers::pi / n);
   for (int j = 0; j < n; ++j) {
      // Gathers the paired bins for one sample; each stands for itself and its mirror image, hence
      // the doubling once the sum is complete.
      float t = 0.0f;
      for (int k = 1; k < (n + 1) / 2; ++k) {
         const float theta = static_cast<float>(k) * (static_cast<float>(j) * s);
         t = static_cast<float>(t + static_cast<double>(h[k]) * std::cos(double(theta)));
         t = static_cast<float>(t - static_cast<double>(h[n - k]) * std::sin(double(theta)));
      }
      // Nothing is divided by n, so a forward and an inverse transform together scale the frame by
      // n. The Nyquist term is added last, as a separate float operation.
      y[j] = h[0] + 2.0f * t;
      if (n % 2 == 0) y[j] = (j % 2 == 0) ? y[j] + h[n / 2] : y[j] - h[n / 2];
   }
   return y;
}

std::vector<float> rfft(const std::vector<float> &x) {
   std::vector<float> h(x.size());
   FFTWrap.rfft(x.data(), h.data(), static_cast<int>(x.size()));
   return h;
}

std::vector<float> irfft(const std::vector<float> &h) {
   std::vector<float> y(h.size());
   FFTWrap.irfft(h.data(), y.data(), static_cast<int>(h.size()));
   return y;
}

// The sample whose product with some cosine or sine of the transform is the
// smallest nonzero one.
int sampleOfTheSmallestTerm(int n) {
   const float s = static_cast<float>(2.0 * std::numbers::pi / n);
   // Starts above any absolute sine or cosine, so the first nonzero one replaces it. With n below
   // 3 there are no paired bins and sample 0 is returned.
   double least = 2.0;
   int at = 0;
   for (int k = 1; k < (n + 1) / 2; ++k)
      for (int j = 0; j < n; ++j) {
         // The angle is formed in float like those of the plain loops and widened afterwards, so
         // the sines searched are the ones the sums multiply by.
         const double theta = static_cast<float>(k) * (static_cast<float>(j) * s);
         for (double c : {std::abs(std::cos(theta)), std::abs(std::sin(theta))})
            if (c != 0.0 && c < least) least = c, at = j;
      }
   return at;
}

bool sameBits(const std::vector<float> &a, const std::vector<float> &b) {
   // Comparing bit patterns tells -0 from +0 and lets a NaN match an identical NaN, neither of
   // which == would do. Vectors of different length are unequal.
   return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) {
      return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
   });
}

void expectNear(const std::vector<float> &got, const std::vector<float> &want, float tolerance) {
   // A size mismatch returns from this helper, which keeps the loop from reading past the shorter
   // vector; the calling test carries on.
   ASSERT_EQ(got.size(), want.size());
   for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

}  // namespace

// The cached tables and blocked sums must give exactly the defined arithmetic,
// for every length, odd and even, and past the size that is kept in the cache.
TEST(RealDft, BitExactWithTheDefinedLoops) {
   std::vector<int> lengths;
   for (int n = 0; n <= 600; ++n) lengths.push_back(n);
   lengths.push_back(2400);  // rows made while summing, not cached
   for (int n : lengths) {
      const std::vector<float> x = noise(n, 1000.0f, 7 + n);
      const std::vector<float> h = rfft(x);
      ASSERT_TRUE(sameBits(h, plainRfft(x))) << "rfft, n = " << n;
      // The inverse is fed the spectrum that has just matched bit for bit, so a failure here
      // belongs to the inverse alone.
      ASSERT_TRUE(sameBits(irfft(h), plainIrfft(h))) << "irfft, n = " << n;
   }
}

// Frames whose sums leave float's normal range (subnormal or infinite sums,
// NaN, infinite or subnormal samples) must not take the rounding that only
// holds inside it; frames of ordinary audio beside them must still agree.
TEST(RealDft, BitExactOutsideTheNormalRange) {
   constexpr float kInf = std::numeric_limits<float>::infinity();
   constexpr float kMax = std::numeric_limits<float>::max();
   const struct {
      const char *what;
      std::function<void(std::vector<float> &)> shape;  // applied to noise in [-1, 1]
   } frames[] = {
       {"zeros", [](auto &x) { std::fill(x.begin(), x.end(), 0.0f); }},
       {"negative zeros", [](auto &x) { std::fill(x.begin(), x.end(), -0.0f); }},
       {"half zeros", [](auto &x) { for (std::size_t j = 0; j < x.size(); j += 2) x[j] = 0.0f; }},
       {"16-bit samples", [](auto &x) { for (float &v : x) v = std::round(v * 32767.0f); }},
       {"one impulse", [](auto &x) { std::fill(x.begin(), x.end(), 0.0f); x[x.size() / 3] = 0x1p-20f; }},
       {"sums below FLT_MIN", [](auto &x) { for (float &v : x) v *= 1e-36f; }},
       {"subnormal samples", [](auto &x) { for (float &v : x) v *= 1e-40f; }},
       {"one tiny sample", [](auto &x) { x[x.size() / 2] = 1e-30f; }},
       {"a small sample on the smallest sine",
        [](auto &x) {
           std::fill(x.begin(), x.end(), 0.0f);
           x[sampleOfTheSmallestTerm(static_cast<int>(x.size()))] = 0x1p-100f;
        }},
       {"sums past FLT_MAX", [](auto &x) { for (float &v : x) v *= 0.5f * kMax; }},
       {"largest samples", [](auto &x) { for (float &v : x) v = v < 0 ? -kMax : kMax; }},
       {"one huge sample", [](auto &x) { x[1 % x.size()] = 1e30f; }},
       {"tiny and huge", [](auto &x) { for (std::size_t j = 0; j < x.size(); ++j) x[j] *= j % 2 ? 1e-30f : 1e30f; }},
       {"infinity", [](auto &x) { x[x.size() - 1] = kInf; }},
       {"both infinities", [](auto &x) { x[0] = -kInf; x[x.size() - 1] = kInf; }},
       {"NaN", [](auto &x) { x[x.size() / 2] = std::numeric_limits<float>::quiet_NaN(); }},
   };
   // Odd and even lengths, with 2400 past the cached sizes. The noise is made anew for each shape
   // because the shapes edit it in place; the seed n gives them the same starting frame.
   for (int n : {7, 66, 255, 512, 600, 2400}) {
      for (const auto &f : frames) {
         std::vector<float> x = noise(n, 1.0f, n);
         f.shape(x);
         ASSERT_TRUE(sameBits(rfft(x), plainRfft(x))) << f.what << ", n = " << n;
      }
   }
}

// The rounding the sums use when they stay normal: ties at both parities in
// several binades, the values on either side of each tie, the tops of
// binades that round up into the next, the ends of the normal range, and
// random doubles, each against the conversion to float.
TEST(RealDft, SplitRoundingIsTheConversionToFloat) {
   const auto agrees = [](double a) {
      // roundToFloat changes its argument in place and leaves a double, so the expected float is
      // widened again before the bits are compared. That also checks the sign of zero.
      double split = a;
      dsp::roundToFloat(split);
      return std::bit_cast<std::uint64_t>(split) ==
             std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<float>(a)));
   };
   // With a float spacing of 2^-23 above 1, the first value lies midway between 1 and 1 + 2^-23,
   // the second midway between 1 + 2^-23 and 1 + 2^-22. The even significand wins, so one goes
   // down and the other up.
   double down = 1.0 + 0x1p-24, up = 1.0 + 0x1p-23 + 0x1p-24;
   dsp::roundToFloat(down);
   dsp::roundToFloat(up);
   EXPECT_EQ(down, 1.0) << "a tie goes to the even neighbour below";
   EXPECT_EQ(up, 1.0 + 0x1p-22) << "a tie goes to the even neighbour above";

   std::vector<double> cases{0.0, 0x1p-126, 0x1.000001p-126, std::numeric_limits<float>::max(),
                             // the largest double that still rounds to FLT_MAX
                             std::nextafter(0x1.ffffffp127, 0.0)};
   for (int e : {-126, -100, -24, -1, 0, 1, 23, 24, 52, 100, 127}) {
      // significands: even and odd, the smallest and the largest of a binade
      for (double m : {0x800000, 0x800001, 0x9abcde, 0x9abcdf, 0xfffffe, 0xffffff}) {
         // m has 24 bits, so m * 2^(e - 23) is a float in the binade of 2^e, and half a unit more
         // is a tie. For m = 0x800000 and e = 0 this is 1 + 2^-24.
         const double tie = std::ldexp(m + 0.5, e - 23);
         if (tie >= 0x1.ffffffp127) continue;  // rounds to infinity
         // The tie, its two neighbouring doubles and the float just below it, each with both
         // signs.
         for (double a : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300), std::ldexp(m, e - 23)})
            cases.insert(cases.end(), {a, -a});
      }
   }
   for (double a : cases) EXPECT_TRUE(agrees(a)) << std::hexfloat << a;

   std::mt19937_64 random(5);
   int wrong = 0;
   for (int i = 0; i < 2000000; ++i) {
      const std::uint64_t bits = random();
      // Exponents from -126 to 127, those of the normal floats. The top 52 bits of the same draw
      // fill the significand on the next line.
      const int e = static_cast<int>(bits % 254) - 126;
      double a = std::ldexp(1.0 + static_cast<double>(bits >> 12) * 0x1p-52, e);
      // Scaling by 2^(23 - e) puts the value in [2^23, 2^24), where floats are whole numbers; the
      // floor plus a half is then exactly midway between two of them.
      if (i % 2) a = std::ldexp(std::floor(std::ldexp(a, 23 - e)) + 0.5, e - 23);  // a tie
      // Odd i are ties, so this negates every second tie and leaves the other values positive.
      if (i % 4 == 3) a = -a;
      if (a < 0x1.ffffffp127 && !agrees(a)) ++wrong;
   }
   EXPECT_EQ(wrong, 0);
}

TEST(RealDft, SpectraMatchNumpy) {
   for (int n : {1, 2, 3, 15, 256, 511, 512}) {
      const int frames = 4;
      const std::size_t bins = n / 2;
      const std::vector<float> x = noise(std::size_t(n) * frames, 1.0f, n);
      const std::vector<double> want = pythonReference("spectra", {std::to_string(n)}, x);
      // The reference lists the spectra of the four frames first, n values each, and then their
      // powers, n / 2 values each.
      ASSERT_EQ(want.size(), x.size() + bins * frames);
      // Single-precision angles and sums: errors grow with the length.
      const double tolerance = 4e-7 * n * std::sqrt(double(n));
      std::vector<float> h(n), power(bins);
      for (int f = 0; f < frames; ++f) {
         FFTWrap.rfft(x.data() + f * n, h.data(), n);
         dsp::powerSpectrum(h, power);
         for (int i = 0; i < n; ++i)
            EXPECT_NEAR(h[i], want[f * n + i], tolerance) << n << " at " << i;
         for (std::size_t k = 0; k < bins; ++k) {
            // An error d in a magnitude m moves its square by about 2 * m * d, so the allowance
            // below grows with the root of the power.
            const double p = want[x.size() + f * bins + k];
            EXPECT_NEAR(power[k], p, 3 * tolerance * (1 + std::sqrt(p))) << n << " bin " << k;
         }
      }
   }
}

TEST(RealDft, RoundTripGivesNTimesTheFrame) {
   for (int n : {1, 2, 5, 64, 255, 256}) {
      const std::vector<float> x = noise(n, 1.0f, 99 + n);
      const std::vector<float> y = irfft(rfft(x));
      // The factor n is expected because neither direction normalises; the tolerance is scaled up
      // with it.
      for (int j = 0; j < n; ++j) EXPECT_NEAR(y[j], n * x[j], 1e-5 * n * std::sqrt(double(n))) << n;
   }
}

TEST(RealDft, SmallFramesAndTheSpectrumHelpers) {
   expectNear(rfft({1, 0, 0, 0}), {1, 1, 1, 0}, 0.0f);
   expectNear(rfft({1, 2, 3, 4}), {10, -2, -2, 2}, 1e-6f);
   expectNear(rfft({5}), {5}, 0.0f);
   expectNear(rfft({3, 1}), {4, 2}, 0.0f);
   // Odd length: no Nyquist slot.
   const std::vector<float> odd = rfft({1, 2, 3});
   expectNear(odd, {6, -1.5f, 0.8660254f}, 1e-6f);

   std::vector<float> power(2);
   // Four samples give two power bins, 0 and 1; the Nyquist value is left out. A frame of one
   // sample has no bins, so the empty output below is accepted.
   dsp::powerSpectrum(std::vector<float>{1, 1, 1, 0}, power);
   expectNear(power, {1, 1}, 0.0f);
   std::vector<float> none;
   dsp::powerSpectrum(std::vector<float>{7}, none);

   std::vector<std::complex<float>> bins(2);
   dsp::complexSpectrum(std::vector<float>{1, 2, 3, 4}, bins);
   EXPECT_NEAR(std::abs(bins[0] - std::complex<float>(10, 0)), 0, 1e-6);
   // Bin 1 pairs slots 1 and 3 of {10, -2, -2, 2}.
   EXPECT_NEAR(std::abs(bins[1] - std::complex<float>(-2, 2)), 0, 1e-6);

   // The Nyquist value -2 that the complex spectrum drops comes back as (-1)^j * 2.
   std::vector<float> frame(4);
   dsp::complexInverse(bins, frame);
   expectNear(frame, {6, 6, 14, 14}, 1e-5f);
   // Three samples fill two bins, as four would, and two bins always expand to four samples. Only
   // the acceptance of these sizes is checked, not the values.
   std::vector<float> fromOdd(4);
   std::vector<std::complex<float>> oddBins(2);
   dsp::complexSpectrum(std::vector<float>{1, 2, 3}, oddBins);
   dsp::complexInverse(oddBins, fromOdd);  // n + 1 values for an odd n

   std::vector<std::complex<float>> c{{1, 2}, {3, -4}};
   // Input and output may be the same span here, unlike in the transforms.
   dsp::conjugate(c, c);
   EXPECT_EQ(c[0], std::complex<float>(1, -2));
   EXPECT_EQ(c[1], std::complex<float>(3, 4));

   std::vector<float> flipped(6);
   // The output is twice as long: a zero, the input reversed, then the input again without
   // repeating its first value.
   dsp::fftFlip(std::vector<float>{1, 2, 3}, flipped);
   expectNear(flipped, {0, 3, 2, 1, 2, 3}, 0.0f);
   std::vector<float> single(2);
   dsp::fftFlip(std::vector<float>{4}, single);
   expectNear(single, {0, 4}, 0.0f);
}

TEST(RealDft, RefusesWhatWouldLeaveItsBuffers) {
   std::vector<float> a(8), b(8);
   std::vector<std::complex<float>> c(3);
   const struct {
      const char *what;
      std::function<void()> call;
   } cases[] = {
       {"negative length", [&] { FFTWrap.rfft(a.data(), b.data(), -1); }},
       {"null buffer", [&] { FFTWrap.irfft(nullptr, b.data(), 4); }},
       {"in place", [&] { FFTWrap.rfft(a.data(), a.data(), 8); }},
       {"overlap", [&] { FFTWrap.irfft(a.data(), a.data() + 3, 5); }},
       {"power output too long", [&] { dsp::powerSpectrum(a, b); }},
       {"power output for a frame of one",
        [&] { dsp::powerSpectrum(std::span(a).first(1), std::span(b).first(1)); }},
       {"complex spectrum size", [&] { dsp::complexSpectrum(a, c); }},
       {"complex inverse size", [&] { dsp::complexInverse(c, a); }},
       {"conjugate size", [&] { dsp::conjugate(c, std::span(c).first(2)); }},
       {"flip size", [&] { dsp::fftFlip(a, b); }},
   };
   // The sizes that would fit the eight samples are 4 power values, 4 complex bins and 16 flipped
   // values; three bins would need 6 samples. The overlap case stays inside its buffer, so the
   // shared memory is its sole offence.
   for (const auto &t : cases) EXPECT_FALSE(thrownMessage(t.call).empty()) << t.what;
   // A length of zero touches no memory, so null pointers are accepted with it.
   EXPECT_NO_THROW(FFTWrap.rfft(nullptr, nullptr, 0));
}

// Several threads asking for lengths at once share and evict cached tables.
TEST(RealDft, ConcurrentCallsAgree) {
   const std::vector<int> lengths{512, 511, 256, 1200, 2000, 1900, 24};
   std::vector<std::vector<float>> frames, want;
   for (int n : lengths) {
      frames.push_back(noise(n, 1.0f, n));
      // Expected spectra come from the loops without tables, before any thread starts, so they do
      // not depend on the cache under test.
      want.push_back(plainRfft(frames.back()));
   }
   // One counter per thread, so the threads need no lock to report mismatches; they are read after
   // the joins.
   std::vector<int> wrong(4, 0);
   std::vector<std::thread> threads;
   for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
         for (int round = 0; round < 3; ++round)
            for (std::size_t i = 0; i < lengths.size(); ++i) {
               // Each thread starts one length further on: thread 0 with 512, thread 1 with 511.
               // Different lengths are thus requested together, and later rounds ask for them
               // again.
               const std::size_t at = (i + t) % lengths.size();
               if (!sameBits(rfft(frames[at]), want[at])) ++wrong[t];
            }
      });
   for (std::thread &t : threads) t.join();
   for (int w : wrong) EXPECT_EQ(w, 0);
}
