/*
 * Checks the mel scale, the mel filter banks and the MFCC analyser against values worked out by
 * hand, against Python references and with input that must be refused. The bank tests go from
 * boundaries to filter weights to band energies, so a failure in an early step explains those
 * after it. An MfccAnalyser is built for a parameter set, then fed frames through compute; its log
 * band energies are read only after such a call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "doc_recipes.h"
#include "dsp_mel.h"
#include "nvtest.h"
#include "reference.h"

using namespace NV::dsp;
using NV::test::noise;
using NV::test::pythonList;
using NV::test::pythonReference;
using NV::test::recipeOutput;
using NV::test::thrownMessage;

namespace {

// The strings keep the order bins, filters, sampling, low, high, because the reference receives
// them as positional arguments.
std::vector<std::string> paramArgs(const MelBankParams &s) {
   return {std::to_string(s.bins), std::to_string(s.filters), std::to_string(s.sampling),
           std::to_string(s.low), std::to_string(s.high)};
}

const MelBankParams kOneFilter{128, 1, 8000, 0, 4000};

}  // namespace

TEST(MelScale, KnownValues) {
   // Compared exactly: near 1000 neighbouring floats lie about 0.00006 apart, so this pins the
   // very next float above 1000 and any change in rounding shows.
   EXPECT_EQ(hzToMel(1000.0f), 1000.00006f);
   EXPECT_NEAR(hzToMel(700.0f), 781.184f, 1e-3);
   EXPECT_NEAR(hzToMel(4000.0f), 2146.096f, 1e-3);
   EXPECT_EQ(hzToMel(0.0f), 0.0f);
}

// One filter over 128 bins up to the Nyquist frequency: boundaries 0, 36, 128.
TEST(MelFilterBank, LayoutsOfOneFilter) {
   // A bank of F filters has F + 2 boundaries, evenly spaced in mel. Here the middle one is
   // 2146.096 / 2 = 1073.05 mel, about 1114 Hz; with bins 4000 / 128 = 31.25 Hz wide that is
   // position 35.6, expected as bin 36.
   EXPECT_EQ(melBoundaries(kOneFilter), (std::vector<int>{0, 36, 128}));

   // Weight i belongs to bin start + i. So weights[34] is bin 35 on the slope rising over 36 bins,
   // and weights[36] is bin 37 on the slope falling over 92, at (128 - 37) / 92.
   const MelFilter mel = makeMelFilterBank(kOneFilter, MelLayout::Mel).at(0);
   EXPECT_EQ(mel.start, 1);
   ASSERT_EQ(mel.weights.size(), 128u);
   EXPECT_FLOAT_EQ(mel.weights[0], 1.0f / 36);
   EXPECT_FLOAT_EQ(mel.weights[34], 35.0f / 36);
   EXPECT_FLOAT_EQ(mel.weights[35], 1.0f);  // bin 36 opens the falling slope
   EXPECT_FLOAT_EQ(mel.weights[36], 91.0f / 92);
   EXPECT_FLOAT_EQ(mel.weights[126], 1.0f / 92);
   EXPECT_EQ(mel.weights[127], 0.0f);  // stands for bin 128, past the spectrum

   const MelFilter mfcc = makeMelFilterBank(kOneFilter, MelLayout::Mfcc).at(0);
   EXPECT_EQ(mfcc.start, 1);
   ASSERT_EQ(mfcc.weights.size(), 127u);
   EXPECT_FLOAT_EQ(mfcc.weights[35], 1.0f);  // bin 36 closes the rising slope
   EXPECT_FLOAT_EQ(mfcc.weights[36], 91.0f / 92);
   EXPECT_FLOAT_EQ(mfcc.weights[126], 1.0f / 92);

   // The trailing weight's position lies past the spectrum and adds nothing.
   std::vector<float> spectrum(128, 1.0f), energy(1);
   // With a spectrum of ones the energy is the plain sum of the weights, 17.5 from bins 1 to 35
   // and 46.5 from bins 36 to 127, 64 in all.
   applyMelFilterBank(makeMelFilterBank(kOneFilter, MelLayout::Mel), spectrum, energy);
   float sum = 0.0f;
   for (float w : mel.weights) sum = w + sum;
   EXPECT_FLOAT_EQ(energy[0], sum);
}

// Boundaries exactly, energies within rounding, against a transcription of
// the placement in numpy; the narrow banks have equal boundaries.
TEST(MelFilterBank, MatchesTranscription) {
   // The set with 10 filters over 8 bins has more boundaries than bins, which forces some of them
   // to coincide.
   const MelBankParams paramSets[] = {
       kOneFilter,
       {256, 24, 16000, 0, 8000},
       {129, 20, 16000, 133, 6855},
       {8, 10, 8000, 0, 4000},
       {40, 30, 22050, 300, 11025},
   };
   for (const MelBankParams &params : paramSets) {
      const std::vector<double> bounds = pythonReference("bounds", paramArgs(params), {});
      const std::vector<int> b = melBoundaries(params);
      // The reference prints doubles, so they are converted to int for an exact comparison. A
      // mismatch ends the test, since energies from other boundaries would tell nothing more.
      ASSERT_EQ(std::vector<int>(bounds.begin(), bounds.end()), b) << params.bins << " bins";

      const int frames = 3;
      std::vector<float> power = noise(std::size_t(params.bins) * frames, 1.0f, params.bins);
      // Squaring makes the noise non-negative, as a power spectrum is, so the expected energies
      // are not negative either and can scale the tolerance below.
      for (float &p : power) p = p * p * 100.0f;
      const std::vector<double> want = pythonReference("mel", paramArgs(params), power);
      ASSERT_EQ(want.size(), std::size_t(params.filters) * frames);
      const std::vector<MelFilter> bank = makeMelFilterBank(params, MelLayout::Mel);
      std::vector<float> energies(params.filters);
      for (int f = 0; f < frames; ++f) {
         applyMelFilterBank(bank, std::span(power).subspan(f * params.bins, params.bins), energies);
         // The reference gets all frames in one call and returns them one after the other, hence
         // the index f * filters + g. The tolerance is absolute near 0 and relative for large
         // energies: an energy of 100 may be off by about 0.0003.
         for (int g = 0; g < params.filters; ++g)
            EXPECT_NEAR(energies[g], want[f * params.filters + g],
                        3e-6 * (1 + want[f * params.filters + g]))
                << params.bins << " bins, filter " << g;
      }
   }
}

TEST(Mfcc, MatchesTranscription) {
   const struct {
      int frameLength, coefficients, sampling, low, high;
      const char *window;
   } cases[] = {
       {512, 24, 16000, 0, 8000, "HANNING"},
       {400, 13, 16000, 100, 7000, "HAMMING"},  // odd: every coefficient is written
       {256, 20, 8000, 0, 4000, "HAMMING"},
   };
   for (const auto &c : cases) {
      const int frames = 4;
      const std::vector<float> x =
          noise(std::size_t(c.frameLength) * frames, 8000.0f, c.frameLength);
      const std::vector<double> want = pythonReference(
          "mfcc",
          {std::to_string(c.frameLength), std::to_string(c.coefficients),
           std::to_string(c.sampling), std::to_string(c.low), std::to_string(c.high), c.window},
          x);
      ASSERT_EQ(want.size(), std::size_t(c.coefficients) * frames);
      // One analyser serves all the frames of a case, so anything carried over from one frame to
      // the next would show as a difference.
      MfccAnalyser mfcc(c.frameLength, c.coefficients, windowTypeFromName(c.window), c.sampling,
                        c.low, c.high);
      std::vector<float> out(c.coefficients);
      for (int f = 0; f < frames; ++f) {
         // A coefficient that compute leaves unwritten stays NaN and fails the comparison, instead
         // of passing with the value of the frame before.
         std::fill(out.begin(), out.end(), std::numeric_limits<float>::quiet_NaN());
         mfcc.compute(std::span(x).subspan(f * c.frameLength, c.frameLength), out);
         for (int k = 0; k < c.coefficients; ++k)
            EXPECT_NEAR(out[k], want[f * c.coefficients + k],
                        5e-5 * (1 + std::abs(want[f * c.coefficients + k])))
                << c.frameLength << "/" << c.coefficients << " coefficient " << k;
      }
   }
}

// The documented recipe of the cosine transform gives the coefficients from
// the log band energies.
TEST(Mfcc, CosineTransformIsTheDocumentedOne) {
   // One even and one odd number of coefficients.
   for (const auto [n, m] : {std::pair{256, 20}, std::pair{400, 13}}) {
      MfccAnalyser mfcc(n, m, WindowType::Hamming, 16000, 0, 8000);
      std::vector<float> out(m);
      // Must run before logBandEnergies() is read below, as the recipe starts from the energies of
      // this same frame.
      mfcc.compute(noise(n, 8000.0f, n), out);
      const std::vector<double> want = recipeOutput(
          "MFCC", "l = np.array(" + pythonList(mfcc.logBandEnergies()) + ")\nn = " + std::to_string(n) +
                      "\nexec(recipe)\nprint(*mfcc)");
      ASSERT_EQ(want.size(), out.size());
      for (int k = 0; k < m; ++k) EXPECT_NEAR(out[k], want[k], 1e-4 * (1 + std::abs(want[k]))) << n << " " << k;
   }
}

TEST(Mfcc, SilenceGivesOnlyTheFirstCoefficient) {
   for (int m : {24, 13}) {
      MfccAnalyser mfcc(256, m, WindowType::Hanning, 8000, 0, 4000);
      std::vector<float> out(m);
      mfcc.compute(std::vector<float>(256, 0.0f), out);
      // Silence gives each band the same finite log energy instead of the minus infinity of log 0.
      // Equal bands cancel in every cosine sum but the first: 24 coefficients give -131.005 for
      // out[0], 13 give -70.961.
      EXPECT_NEAR(out[0], m * -87.33655f / 16.0f, 1e-3);
      for (int k = 1; k < m; ++k) EXPECT_NEAR(out[k], 0.0f, 1e-4) << k;
   }
}

TEST(MelFilterBank, Refusals) {
   std::vector<float> frame(256), out(12), energies(3);
   MfccAnalyser mfcc(256, 12, WindowType::Hamming, 8000, 0, 4000);
   const std::vector<MelFilter> bank = makeMelFilterBank(kOneFilter, MelLayout::Mel);
   // Returns a closure that holds its own copy of the parameters, so that the bank is built, and
   // throws, only when thrownMessage calls it.
   auto bankOf = [](MelBankParams s) { return [s] { makeMelFilterBank(s, MelLayout::Mfcc); }; };
   const struct {
      const char *what;
      std::function<void()> call;
   } cases[] = {
       {"HIGH above SAMPLING/2", bankOf({128, 20, 8000, 0, 4001})},
       {"LOW above HIGH", bankOf({128, 20, 8000, 3000, 2000})},
       {"LOW equal to HIGH", bankOf({128, 20, 8000, 2000, 2000})},
       {"negative LOW", bankOf({128, 20, 8000, -10, 2000})},
       {"no sampling rate", bankOf({128, 20, 0, 0, 0})},
       {"no filters", bankOf({128, 0, 8000, 0, 4000})},
       {"no bins", bankOf({0, 20, 8000, 0, 4000})},
       {"MFCC of a one-sample frame",
        [] { MfccAnalyser(1, 12, WindowType::Hamming, 8000, 0, 4000); }},
       {"MFCC without coefficients",
        [] { MfccAnalyser(256, 0, WindowType::Hamming, 8000, 0, 4000); }},
       {"MFCC frame size", [&] { mfcc.compute(std::span(frame).first(255), out); }},
       {"MFCC output size", [&] { mfcc.compute(frame, std::span(out).first(11)); }},
       {"energies size", [&] { applyMelFilterBank(bank, frame, energies); }},
   };
   // Here it is enough that something is thrown with a text; the exact wording is pinned below for
   // three of the refusals.
   for (const auto &c : cases) EXPECT_FALSE(thrownMessage(c.call).empty()) << c.what;
   EXPECT_EQ(thrownMessage([] { MfccAnalyser(256, 12, WindowType::HalfHanning, 8000, 0, 4000); }),
             "Unknown window type: 'HALF_HANNING'; the names allowed are HANNING or HAMMING");
   EXPECT_EQ(thrownMessage(bankOf({128, 20, 8000, 0, 4001})),
             "mel filter bank: HIGH must not exceed SAMPLING/2");
   EXPECT_EQ(thrownMessage(bankOf({128, 20, 8000, 3000, 2000})),
             "mel filter bank: LOW must be below HIGH");
}
