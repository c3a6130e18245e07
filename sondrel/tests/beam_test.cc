/*
 * Runs the beam analysis on made-up eight-channel noise and compares its inner state with a numpy
 * reference, then checks the inputs it refuses. The same samples go to both sides, frame by frame
 * here and in one block to the reference. The state is read after the last frame, so the number of
 * frames decides which analysis is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "array_frames.h"
#include "loc_beam.h"
#include "nvtest.h"
#include "python_reference.h"

namespace NV {
namespace {

using test::pythonReference;

constexpr int kLength = 256;
// A real transform of 256 samples has 129 distinct bins, 0 to 128.
constexpr int kBins = kLength / 2 + 1;
constexpr int kFrames = 8;

// Frames of 8 x kLength interleaved samples, back to back: one noise source
// reaching the channels with different delays, over independent noise.
std::vector<float> recording() {
   // Frames overlap by half in time but are stored whole, so frame f starts at value f x 2048.
   std::vector<float> all;
   for (const std::vector<float> &f :
        test::delayedNoiseFrames(kLength, kLength / 2, kFrames, {0, 3, 9, 4, 12, 7, 1, 10}, 1500.0f, 40.0f, 11))
      all.insert(all.end(), f.begin(), f.end());
   return all;
}

// The frame processing against numpy: noise estimates, weighted spectra and
// the correlations of the last analysis (where the search left them).
TEST(BeamAnalysis, MatchesNumpyReference) {
   const std::vector<float> x = recording();
   // The second argument is samples per cm of path: 16000 Hz over 34300 cm/s, about 0.47.
   BeamAnalysis analysis(kLength, 16000.0f / 34300.0f, ReverbModel::of(0.2f, 0.4f), FFTW_ESTIMATE);
   analysis.setArray(test::cubeArray(20.0f));
   for (int count = 0; count < kFrames; count++) {
      const std::span<const float> frame(x.data() + count * arrayMics * kLength, arrayMics * kLength);
      ASSERT_TRUE(analysis.hasEnergy(frame));
      // Only every fourth frame, counts 3 and 7, gives results. Eight frames thus end on an
      // analysis, whose correlations are the ones compared below.
      EXPECT_EQ(analysis.frame(frame, count).size(), (count + 1) % 4 == 0 ? 4u : 0u);
   }
   const std::vector<double> want = pythonReference("beam", {std::to_string(kLength), std::to_string(kFrames)}, x);
   ASSERT_EQ(want.size(), static_cast<std::size_t>(3 * arrayMics * kBins + micPairs * kLength));
   // The reference comes as one flat array: noise, real parts and imaginary parts by channel and
   // bin, then the correlations by pair and lag.
   const double *noise = want.data(), *re = noise + arrayMics * kBins, *im = re + arrayMics * kBins,
                *corr = im + arrayMics * kBins;
   for (int c = 0; c < arrayMics; c++) {
      const ChannelTrack &ch = analysis.channel(c);
      // Noise is compared relative to the channel's largest bin, the weighted spectra with an
      // absolute tolerance.
      const double scale = *std::max_element(noise + c * kBins, noise + (c + 1) * kBins);
      for (int k = 0; k < kBins; k++) {
         ASSERT_NEAR(ch.noise[k], noise[c * kBins + k], 1e-4 * scale) << c << " " << k;
         ASSERT_NEAR(ch.weighted[k].real(), re[c * kBins + k], 1e-4) << c << " " << k;
         ASSERT_NEAR(ch.weighted[k].imag(), im[c * kBins + k], 1e-4) << c << " " << k;
      }
   }
   for (int p = 0; p < micPairs; p++) {
      const std::vector<float> &got = analysis.pairCorrelations()[p];
      const double scale = *std::max_element(corr + p * kLength, corr + (p + 1) * kLength);
      int cancelled = 0;
      for (int k = 0; k < kLength; k++) {
         // The search sets the lags of a peak it has taken to zero, so these cannot match the
         // reference. They are counted instead, and the limit of 4 x 9 = 36 catches a correlation
         // that is zero throughout.
         if (got[k] == 0.0f) {
            cancelled++;
            continue;
         }
         ASSERT_NEAR(got[k], corr[p * kLength + k], 1e-4 * scale) << p << " " << k;
      }
      // Four sources' peaks, nine lags each, at most.
      EXPECT_LE(cancelled, 36) << p;
   }
}

TEST(BeamAnalysis, RefusesShortFramesAndWideArrays) {
   BeamAnalysis analysis(kLength, 48000.0f / 34300.0f, ReverbModel::of(0.2f, 0.4f), FFTW_ESTIMATE);
   // One value short of 8 x 256 = 2048; both entry points must refuse it.
   const std::vector<float> shortFrame(arrayMics * kLength - 1, 100.0f);
   EXPECT_EQ(test::thrownMessage([&] { analysis.hasEnergy(shortFrame); }), "frame shorter than 8 x LENGTH samples");
   EXPECT_EQ(test::thrownMessage([&] { analysis.frame(shortFrame, 0); }), "frame shorter than 8 x LENGTH samples");
   // 88 cm apart at 48 kHz is 123.2 samples, 90 cm 126: beyond the maps.
   EXPECT_NO_THROW(analysis.setArray(test::cubeArray(88.0f / std::sqrt(3.0f))));
   // A cube's farthest corners are side x sqrt(3) apart, so the division makes 90 cm the widest
   // pair.
   EXPECT_NE(test::thrownMessage([&] { analysis.setArray(test::cubeArray(90.0f / std::sqrt(3.0f))); })
                 .find("the array is too wide for its sampling rate"),
             std::string::npos);
}

}  // namespace
}  // namespace NV
