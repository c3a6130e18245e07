#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "loc_fft.h"

namespace NV {
namespace {

// Forward then inverse gives n times the frame; a cosine lands in its bin.
void expectTransformWorks(RealTransform &fft) {
   const int n = fft.length();
   for (int k = 0; k < n; k++) fft.timeSide()[k] = std::cos(2.0f * static_cast<float>(M_PI) * 3.0f * k / n) + 0.5f;
   fft.forward();
   const auto bins = fft.frequencySide();
   ASSERT_EQ(bins.size(), static_cast<std::size_t>(n / 2 + 1));
   EXPECT_NEAR(bins[0].real(), 0.5f * n, 1e-3 * n);
   EXPECT_NEAR(std::abs(bins[3]), 0.5f * n, 1e-3 * n);
   EXPECT_NEAR(std::abs(bins[5]), 0.0f, 1e-3 * n);
   fft.inverse();
   for (int k = 0; k < n; k++)
      ASSERT_NEAR(fft.timeSide()[k], n * (std::cos(2.0f * static_cast<float>(M_PI) * 3.0f * k / n) + 0.5f), 1e-2)
          << k;
}

TEST(RealTransform, ForwardAndInverseAreUnnormalised) {
   RealTransform fft(256, FFTW_ESTIMATE);
   expectTransformWorks(fft);
}

// Documents start on threads of their own and plan at the same time; the
// planner is not thread-safe by itself.
TEST(RealTransform, PlansSafelyFromManyThreadsAtOnce) {
   std::vector<std::thread> threads;
   std::vector<int> failures(4, 0);
   for (int t = 0; t < 4; t++)
      threads.emplace_back([t, &failures] {
         for (int round = 0; round < 3; round++) {
            RealTransform fft(96 + 32 * t + 8 * round, FFTW_MEASURE);
            expectTransformWorks(fft);
            if (::testing::Test::HasFailure()) failures[t]++;
         }
      });
   for (std::thread &t : threads) t.join();
   for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace NV
