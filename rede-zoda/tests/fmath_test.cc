/*
 * Compares the table-based logarithm and exponential with the standard library, and the normal
 * deviate generator with a reference written out here. Where an argument falls on a table entry
 * the results must match exactly; elsewhere a tolerance applies that depends on the range. The
 * tables are also read directly, and are used from several threads at once.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "fmath.h"

using namespace NV;

TEST(FastMathTest, FixedValues) {
   EXPECT_EQ(flog(1.0f), 0.0f);
   EXPECT_EQ(flog(2.0f), static_cast<float>(0.6931471805599453));
   EXPECT_EQ(fexp(0.0f), 1.0f);
   EXPECT_EQ(fexp(1.0f), static_cast<float>(std::exp(1.0)));
   EXPECT_EQ(fexp(89.0f), std::numeric_limits<float>::infinity());
   EXPECT_TRUE(std::isnan(fexp(100.0f)));
   EXPECT_EQ(gauss_rand(0.0f), 0.0f);
}

TEST(FastMathTest, ExpUnderflowsToZeroAtAndBelowMinus104) {
   // e^-104 is about 6.8e-46, less than half the smallest subnormal float (1.4e-45), so zero is
   // the correctly rounded result from here down.
   for (float x = -104.0f; x > -1e30f; x *= 1.01f) ASSERT_EQ(fexp(x), 0.0f) << x;
   EXPECT_EQ(fexp(-std::numeric_limits<float>::max()), 0.0f);
}

TEST(FastMathTest, TableLogAgreesWithFlogOnPowersOfTwo) {
   std::vector<float> in, out;
   // These are the exponents of all normal floats, so element i holds 2^(i - 126). A power of two
   // has an empty mantissa, which leaves exactly exponent times ln 2.
   for (int e = -126; e <= 127; e++) in.push_back(std::ldexp(1.0f, e));
   out.resize(in.size());
   fflogv(in.data(), out.data(), static_cast<int>(in.size()));
   for (std::size_t i = 0; i < in.size(); i++) {
      EXPECT_EQ(out[i], flog(in[i])) << in[i];
      EXPECT_EQ(out[i], static_cast<float>((static_cast<int>(i) - 126) * 0.6931471805599453));
   }
}

TEST(FastMathTest, AccurateOverTheUsualRange) {
   // flog: the table keeps eight mantissa bits and a first-order correction.
   for (float x = 1e-30f; x < 1e30f; x *= 1.0137f)
      ASSERT_NEAR(flog(x), std::log(static_cast<double>(x)), 1e-5 + 1e-6 * std::fabs(std::log(x))) << x;

   // fexp: the second-order correction covers what two table levels leave,
   // which is small only for small arguments.
   struct Range {
      float limit;
      double relative;
   };
   // Each range is walked in about 10000 steps, and the allowed relative error grows with the
   // argument, from 1e-6 up to 0.25 to 5e-5 up to 1.
   for (Range range : {Range{0.25f, 1e-6}, Range{0.5f, 6e-6}, Range{1.0f, 5e-5}})
      for (float x = -range.limit; x <= range.limit; x += range.limit / 5000)
         ASSERT_NEAR(fexp(x) / std::exp(static_cast<double>(x)), 1.0, range.relative) << x;

   // Arguments of two significant bits are table entries themselves.
   for (float x : {0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 12.0f, 48.0f, 64.0f}) {
      EXPECT_EQ(fexp(x), static_cast<float>(std::exp(static_cast<double>(x)))) << x;
      EXPECT_EQ(fexp(-x), static_cast<float>(std::exp(static_cast<double>(-x)))) << -x;
   }
}

TEST(FastMathTest, TablesHoldTheirDefinition) {
   // The tables are read directly below, without a call to flog or fexp first, so they are built
   // explicitly.
   build_flog_table();
   build_fexp_table();
   EXPECT_EQ(logtable2[0], 0.0f);
   // Entry i holds log(1 + i/256), so 128 stands for 1.5.
   EXPECT_EQ(logtable2[128], static_cast<float>(std::log(1.5)));
   EXPECT_EQ(logtable2[255], static_cast<float>(std::log(1.0 + 255.0 / 256.0)));
   EXPECT_EQ(exptable[0], 1.0f);
   // 0x3f800000 >> 22 is the entry of 1.0, 0xbf800000 >> 22 that of -1.0.
   EXPECT_EQ(exptable[0x3f800000u >> 22], static_cast<float>(std::exp(1.0)));
   // Shifting by 22 keeps the sign, the eight exponent bits and one mantissa bit. 1.0 becomes
   // index 254, and the sign bit adds 512, giving 766 for -1.0.
   EXPECT_EQ(exptable[0xbf800000u >> 22], static_cast<float>(std::exp(-1.0)));
   EXPECT_EQ(exptable[0x7f800000u >> 22], std::numeric_limits<float>::infinity());
}

TEST(FastMathTest, ConcurrentFirstCallsAgree) {
   // Whichever thread fills the tables, every caller sees them complete.
   std::vector<std::thread> threads;
   // Sized before the threads start, so each one writes its own element and no lock is needed; the
   // values are read only after every join.
   std::vector<float> results(8);
   for (int t = 0; t < 8; t++)
      threads.emplace_back([&results, t] { results[t] = flog(3.0f) + fexp(0.5f); });
   for (auto &th : threads) th.join();
   for (float r : results) EXPECT_EQ(r, results[0]);
   EXPECT_NEAR(results[0], std::log(3.0) + std::exp(0.5), 1e-5);
}

// The polar method as written in textbooks, kept apart from the implementation.
static float polarReference(float sigma) {
   float u1, u2, x1, x2, w;
   // Draws points in the square from -1 to 1 until one lies inside the unit circle. w == 0 is
   // rejected too, as log(w) / w has no finite value there.
   do {
      u1 = rand() / 2147483648.0f;
      u2 = rand() / 2147483648.0f;
      x1 = 2.0f * u1 - 1.0f;
      x2 = 2.0f * u2 - 1.0f;
      w = x1 * x1 + x2 * x2;
   } while (w >= 1.0f || w == 0.0f);
   double factor = sigma * std::sqrt(-2.0 * std::log(static_cast<double>(w)) / w);
   // The second deviate, x2 * factor, is dropped, so every call starts with fresh rand() values.
   // The exact comparison below depends on both sides drawing them in the same order.
   return static_cast<float>(x1 * factor);
}

TEST(FastMathTest, GaussRandFollowsThePolarMethod) {
   std::vector<float> drawn, expected;
   for (float sigma : {1.0f, 0.25f, 3.5f}) {
      srand(1234);
      for (int i = 0; i < 1000; i++) drawn.push_back(gauss_rand(sigma));
      // The same seed replays the same rand() sequence for the reference.
      srand(1234);
      for (int i = 0; i < 1000; i++) expected.push_back(polarReference(sigma));
   }
   EXPECT_EQ(drawn, expected);

   // And it is a unit normal deviate.
   srand(99);
   double sum = 0, sum2 = 0;
   const int n = 200000;
   for (int i = 0; i < n; i++) {
      double v = gauss_rand(1.0f);
      sum += v;
      sum2 += v * v;
   }
   // For 200000 draws the standard error of the mean is about 0.0022 and that of the mean square
   // about 0.0032, so both limits lie more than four of them away.
   EXPECT_NEAR(sum / n, 0.0, 0.01);
   EXPECT_NEAR(sum2 / n, 1.0, 0.02);
}
