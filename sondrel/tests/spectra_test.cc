/*
 * Checks the per-channel spectrum tracking and the sums over channel pairs that follow it. For
 * each frame takeSpectrum stores the bins and their smoothed power, trackMinimum updates the
 * running minima from that power, and weighSpectrum then updates the noise and scales the weighted
 * spectrum. All three share one ChannelTrack, which carries its tables from frame to frame, so the
 * order of calls matters. Random input comes from fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "loc_spectra.h"

namespace NV {
namespace {

// Real and imaginary parts each have standard deviation scale, so the mean power of a bin is 2 *
// scale^2, or 20000 by default. The generator is passed by reference so that successive calls give
// different frames.
std::vector<Complex> randomBins(int n, std::mt19937 &rng, float scale = 100.0f) {
   std::normal_distribution<float> g(0.0f, scale);
   std::vector<Complex> bins(n);
   for (Complex &b : bins) b = {g(rng), g(rng)};
   return bins;
}

// The rate is 1 / (count + 1) with a floor of 0.05: count 18 gives 1/19, about 0.053, and count 19
// gives 1/20, where it stays.
TEST(NoiseRate, FallsAsOneOverCountUntilFrame19) {
   EXPECT_EQ(noiseRate(0), 1.0f);
   EXPECT_EQ(noiseRate(1), 0.5f);
   EXPECT_GT(noiseRate(18), 0.05f);
   EXPECT_EQ(noiseRate(19), 0.05f);
   EXPECT_EQ(noiseRate(1000), 0.05f);
}

TEST(Spectra, WeightedSpectrumIsNearlyPhaseOnly) {
   std::mt19937 rng(1);
   ChannelTrack ch(9);
   const std::vector<Complex> bins = randomBins(9, rng);
   takeSpectrum(bins, ch);
   EXPECT_EQ(ch.spectrum[0], Complex(0, 0));
   EXPECT_EQ(ch.weighted[0], Complex(0, 0));
   EXPECT_EQ(ch.smoothedPower[0], 0.0f);
   for (int k = 1; k < 9; k++) {
      // The added 1 keeps the divisor above zero for a silent bin. A bin of power 99 has p = 100
      // and a weighted magnitude of sqrt(0.99), about 0.995.
      const float p = std::norm(bins[k]) + 1.0f;
      EXPECT_EQ(ch.spectrum[k], bins[k]);
      // Smoothing starts from a table of zeros, so the first frame contributes only its 0.3 share.
      EXPECT_FLOAT_EQ(ch.smoothedPower[k], 0.3f * p);
      EXPECT_NEAR(std::abs(ch.weighted[k]), std::sqrt((p - 1.0f) / p), 1e-6);
      EXPECT_NEAR(std::arg(ch.weighted[k]), std::arg(bins[k]), 1e-5);
   }
}

TEST(Spectra, FirstFrameTakesItsOwnPowerAsNoise) {
   std::mt19937 rng(2);
   ChannelTrack ch(17);
   const std::vector<Complex> bins = randomBins(17, rng);
   takeSpectrum(bins, ch);
   trackMinimum(ch, true);
   // At count 0 the rate is 1, so this frame's power replaces the old estimate entirely.
   weighSpectrum(ch, noiseRate(0), true, ReverbModel::of(0.2f, 0.4f));
   for (int k = 1; k < 16; k++) EXPECT_FLOAT_EQ(ch.noise[k], std::norm(bins[k])) << k;
   // The end bins keep no estimate.
   EXPECT_EQ(ch.noise[0], 0.0f);
   EXPECT_EQ(ch.noise[16], 0.0f);
}

TEST(Spectra, MinimumWindowRestartsFromTheLastWindowsMinimum) {
   ChannelTrack ch(3);
   // Bin 1 is the only one tracked; a flat S makes its smoothed value S.
   const auto frame = [&](float power, bool newWindow) {
      // The power is set directly, bypassing the smoothing of takeSpectrum, so the minima can be
      // followed by hand.
      ch.smoothedPower = {power, power, power};
      trackMinimum(ch, newWindow);
   };
   frame(10.0f, true);  // the tables start at zero: no minimum yet
   frame(4.0f, false);
   frame(7.0f, false);
   EXPECT_EQ(ch.minimumPower[1], 0.0f);
   EXPECT_EQ(ch.windowMinimum[1], 4.0f);
   frame(9.0f, true);  // a new window: the last window's minimum still counts
   EXPECT_EQ(ch.minimumPower[1], 4.0f);
   EXPECT_EQ(ch.windowMinimum[1], 9.0f);
   frame(12.0f, true);  // and once more: now only the last window counts
   // The 4 has now been forgotten: at a new window the minimum becomes the smaller of the last
   // window's minimum and the current value, here min(9, 12).
   EXPECT_EQ(ch.minimumPower[1], 9.0f);
   frame(3.0f, false);
   EXPECT_EQ(ch.minimumPower[1], 3.0f);
}

TEST(Spectra, SteadyNoiseIsWeightedBelowANewTone) {
   std::mt19937 rng(3);
   ChannelTrack ch(65);
   const auto frame = [&](int count, std::vector<Complex> bins) {
      takeSpectrum(bins, ch);
      trackMinimum(ch, count % minimumWindowFrames == 0);
      weighSpectrum(ch, noiseRate(count), count <= 99, ReverbModel::of(0.2f, 0.4f));
   };
   for (int count = 0; count < 300; count++) frame(count, randomBins(65, rng));
   std::vector<Complex> tone = randomBins(65, rng);
   // The tone has a power of 9000000, about 450 times the mean noise power in a bin.
   tone[20] = {3000.0f, 0.0f};
   frame(300, tone);
   // Bins 1 to 63 without bin 20 are 62 bins, so this is a mean. Phase-only weighting without
   // noise reduction would put it near 1.
   double noise = 0.0;
   for (int k = 1; k < 64; k++)
      if (k != 20) noise += std::abs(ch.weighted[k]) / 62.0;
   EXPECT_LT(noise, 0.3);
   EXPECT_GT(std::abs(ch.weighted[20]), 0.9);
}

TEST(Spectra, CrossSpectraSumOverFramesInPairOrder) {
   std::mt19937 rng(4);
   std::vector<ChannelTrack> channels(3, ChannelTrack(4));
   for (ChannelTrack &ch : channels) ch.weighted = randomBins(4, rng, 1.0f);
   std::vector<std::vector<Complex>> cross(3, std::vector<Complex>(4));
   accumulateCrossSpectra(channels, cross);
   // The second call adds to the sums of the first, hence the factor 2 below; the tables are never
   // cleared by the function.
   accumulateCrossSpectra(channels, cross);
   const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
   for (int p = 0; p < 3; p++)
      for (int k = 0; k < 4; k++) {
         // The higher channel of the pair is the conjugated one; swapping them would flip the sign
         // of every phase.
         const Complex expected =
             2.0f * channels[pairs[p][0]].weighted[k] * std::conj(channels[pairs[p][1]].weighted[k]);
         EXPECT_NEAR(std::abs(cross[p][k] - expected), 0.0, 1e-5) << p << " " << k;
      }
}

}  // namespace
}  // namespace NV
