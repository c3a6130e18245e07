/*
 * Compares the spectrum, window and mel nodes with the kernels they wrap: each test calls the
 * kernel directly, runs the node on the same frame and mostly asks for exact equality. Small
 * frames with results known by hand cover what such a comparison cannot, namely the layout of the
 * values. The refusal tests check that bad lengths, window names and band limits end in an error
 * with the expected text, either when the node is built or when it meets the frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dsp_fft.h"
#include "dsp_mel.h"
#include "dsp_window.h"
#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

// The result is as long as the input and packed: real parts first, then the imaginary parts in
// reverse order. {1, 2, 3, 4} gives 10, -2, -2, 2, where the last value is the imaginary part of
// bin 1.
std::vector<float> rfft(const std::vector<float> &x) {
   std::vector<float> h(x.size());
   FFTWrap.rfft(x.data(), h.data(), static_cast<int>(x.size()));
   return h;
}

ParameterSet none() { return ParameterSet(); }

ParameterSet melParameters(int in, int out, int sampling, int low, int high) {
   return parameters({{"INPUTLENGTH", intObject(in)},
                      {"OUTPUTLENGTH", intObject(out)},
                      {"SAMPLING", intObject(sampling)},
                      {"LOW", intObject(low)},
                      {"HIGH", intObject(high)}});
}

// Adds WINDOW to the parameters that Mel and MFCC share.
ParameterSet mfccParameters(int in, int out, int sampling, int low, int high, const char *window = "HAMMING") {
   ParameterSet params = melParameters(in, out, sampling, low, high);
   params.add("WINDOW", textObject(window));
   return params;
}

}  // namespace

// The spectrum nodes are thin shells around the kernels: for frames of odd
// and even lengths they give what the kernels give.
TEST(SpectrumNodes, EqualTheKernels) {
   // Length 1 is the shortest frame the transforms take, and 33 has no Nyquist bin, unlike the
   // even lengths.
   for (std::size_t n : {1u, 2u, 3u, 8u, 33u}) {
      SCOPED_TRACE(n);
      const std::vector<float> x = noise(n, 1.0f, static_cast<unsigned>(n));
      const std::vector<float> h = rfft(x);
      EXPECT_EQ(applied("FFT", none(), floats(x)), h);
      EXPECT_EQ(applied("FFTFlip", none(), floats(x)).size(), 2 * n);

      // Bin 0 is counted and the Nyquist bin is not: 8 samples give 4 bins and 33 give 17.
      std::vector<std::complex<float>> bins((n + 1) / 2);
      dsp::complexSpectrum(x, bins);
      ToolboxRig rfftRig("RFFT", none(), {{"INPUT", {floats(x)}}});
      EXPECT_EQ(complexesOf(rfftRig.out(0)), bins);

      // The inverse is twice as long as the number of bins, which for odd lengths is not the
      // original length: 3 samples give 2 bins and come back as 4 values.
      std::vector<float> inverse(2 * bins.size());
      dsp::complexInverse(bins, inverse);
      EXPECT_EQ(applied("IRFFT", none(), complexes(bins)), inverse);

      // A frame of one value has n / 2 = 0 power bins, and PS refuses it.
      if (n >= 2) {
         std::vector<float> power(n / 2);
         dsp::powerSpectrum(h, power);
         EXPECT_EQ(applied("PS", none(), floats(h)), power);
      }
   }
}

TEST(SpectrumNodes, KnownFrames) {
   const std::vector<float> fft = applied("FFT", none(), floats({1, 2, 3, 4}));
   const std::vector<float> expected{10, -2, -2, 2};
   for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fft[i], expected[i], 1e-5f);
   EXPECT_TRUE(applied("FFT", none(), floats({})).empty());
   // Bin 1 is 1 * 1 + 0 * 0, from elements 1 and 3. Element 2 is the Nyquist value, which has no
   // place in the result.
   EXPECT_EQ(applied("PS", none(), floats({1, 1, 1, 0})), (std::vector<float>{1, 1}));
   // The frame is preceded by its mirror image, without repeating the 1, and by a 0 that fills it
   // up to twice the length.
   EXPECT_EQ(applied("FFTFlip", none(), floats({1, 2, 3})), (std::vector<float>{0, 3, 2, 1, 2, 3}));

   const std::vector<float> back = applied("IRFFT", none(), complexes({{10, 0}, {-2, 2}}));
   // The inverse does not divide by the length, so {1, 2, 3, 4} would come back as 4, 8, 12, 16.
   // The missing Nyquist value of -2 shifts these by +2 and -2 in turn, which gives 6, 6, 14, 14.
   const std::vector<float> wanted{6, 6, 14, 14};
   for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(back[i], wanted[i], 1e-4f);

   ToolboxRig conj("Conj", none(), {{"INPUT", {complexes({{1, 2}, {3, -4}})}}});
   EXPECT_EQ(complexesOf(conj.out(0)), (std::vector<std::complex<float>>{{1, -2}, {3, 4}}));
}

// The kernels write element 0 of their output: frames too short for that are
// refused before anything is written.
TEST(SpectrumNodes, RefuseFramesTooShort) {
   expectRefused([] { applied("PS", none(), floats({})); }, "A spectrum needs at least 2 values");
   // One value is too few as well, since the output would have 1 / 2 = 0 elements.
   expectRefused([] { applied("PS", none(), floats({3})); }, "A spectrum needs at least 2 values");
   expectRefused([] { applied("RFFT", none(), floats({})); }, "Input frame is empty");
   expectRefused([] { applied("FFTFlip", none(), floats({})); }, "Input frame is empty");
   expectRefused([] { applied("IRFFT", none(), complexes({})); }, "Input frame is empty");
}

TEST(WindowNode, AppliesTheKernelWindow) {
   const std::vector<float> x = noise(5, 1.0f, 3);
   // The first case leaves the parameter out and expects the symmetric window, which pins the
   // default. The others set it and expect the kernel's flag to follow.
   const struct {
      const char *name;
      dsp::WindowType type;
      bool symmetric;
      const char *symetric;  // the parameter, or null for none
   } cases[] = {
       {"HANNING", dsp::WindowType::Hanning, true, nullptr},
       {"HAMMING", dsp::WindowType::Hamming, false, "false"},
       {"HALF_HANNING", dsp::WindowType::HalfHanning, true, "true"},
       {"HALF_HANNING2", dsp::WindowType::HalfHanning2, false, "false"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      ParameterSet params = parameters({{"LENGTH", intObject(5)}, {"WINDOW", textObject(c.name)}});
      if (c.symetric) params.add("SYMETRIC", boolObject(std::string(c.symetric) == "true"));
      std::vector<float> expected(5);
      dsp::applyWindow(x, dsp::makeWindow(c.type, 5, c.symmetric), expected);
      EXPECT_EQ(applied("Window", params, floats(x)), expected);
   }
}

TEST(WindowNode, Refusals) {
   const ParameterSet five = parameters({{"LENGTH", intObject(5)}, {"WINDOW", textObject("HANNING")}});
   // The refusal is checked inside the capture, because the node both throws and writes a line
   // with the two sizes to stderr.
   const std::string said =
       capturedStderr([&] { expectRefused([&] { applied("Window", five, floats({1, 2, 3, 4})); },
                                          "Size of input != size of window: got 4 values, expected 5"); });
   EXPECT_NE(said.find("4 != 5\n"), std::string::npos) << said;
   // Window names are case-sensitive: the lower-case form is unknown.
   expectRefused([] { applied("Window", parameters({{"LENGTH", intObject(5)}, {"WINDOW", textObject("hanning")}}),
                              floats({})); },
                 "Unknown window type");
   expectRefused([] { ToolboxRig("Window", parameters({{"LENGTH", intObject(0)}, {"WINDOW", textObject("HANNING")}})); },
                 "LENGTH is 0");
}

TEST(MelNodes, EqualTheKernels) {
   const std::vector<float> power = noise(128, 1.0f, 5);
   std::vector<float> energies(1);
   // The node must use the Mel layout of the bank; the parameters are bins, filters, sampling, low
   // and high.
   dsp::applyMelFilterBank(dsp::makeMelFilterBank({128, 1, 8000, 0, 4000}, dsp::MelLayout::Mel), power, energies);
   EXPECT_EQ(applied("Mel", melParameters(128, 1, 8000, 0, 4000), floats(power)), energies);

   // 13 coefficients, an odd number: every one of them is written.
   for (int coefficients : {12, 13}) {
      SCOPED_TRACE(coefficients);
      const std::vector<float> frame = noise(400, 1000.0f, 9);
      // The analyser must be given the same values as the node below, including Hamming, the
      // default of mfccParameters.
      dsp::MfccAnalyser analyser(400, coefficients, dsp::WindowType::Hamming, 16000, 100, 7000);
      std::vector<float> expected(coefficients);
      analyser.compute(frame, expected);
      ToolboxRig rig("MFCC", mfccParameters(400, coefficients, 16000, 100, 7000), {{"INPUT", {floats(frame)}}});
      // Comes after the rig is built, so that the constructor cannot use up the NaN vectors, and
      // right before the frame whose output should take one of them. The size has to match that
      // output.
      poisonPool(coefficients);
      EXPECT_EQ(rig.frame(0), expected);
   }
}

TEST(MelNodes, Refusals) {
   expectRefused([] { applied("Mel", melParameters(128, 4, 8000, 0, 4000), floats(std::vector<float>(127))); },
                 "Input size mismatch");
   // MFCC takes samples and not a spectrum, so its message speaks of the window, whose length is
   // INPUTLENGTH.
   expectRefused([] { applied("MFCC", mfccParameters(256, 4, 8000, 0, 4000), floats(std::vector<float>(255))); },
                 "Size of input != size of window: got 255 values, expected 256");
   // A bank past half the sampling rate, or upside down, would reach outside
   // the spectrum.
   for (const char *type : {"Mel", "MFCC"}) {
      SCOPED_TRACE(type);
      const bool mfcc = std::string(type) == "MFCC";
      // Both node types are built with the same limits, and the frame is empty because the text
      // expected is that of the bank, not of a length mismatch.
      auto build = [&](int low, int high) {
         applied(type, mfcc ? mfccParameters(256, 8, 8000, low, high) : melParameters(256, 8, 8000, low, high),
                 floats({}));
      };
      // Half of 8000 is 4000, so 4001 is the first whole frequency out of range.
      expectRefused([&] { build(0, 4001); }, "mel filter bank: HIGH must not exceed SAMPLING/2");
      expectRefused([&] { build(2000, 2000); }, "mel filter bank: LOW must be below HIGH");
      expectRefused([&] { build(3000, 1000); }, "mel filter bank: LOW must be below HIGH");
   }
   // Only the windows MFCC takes are suggested.
   for (const char *window : {"HALF_HANNING", "BLACKMAN"})
      expectRefused([&] { applied("MFCC", mfccParameters(256, 8, 8000, 0, 4000, window), floats({})); },
                    "Unknown window type: '" + std::string(window) + "'; the names allowed are HANNING or HAMMING");
   // The text must hold both the cause and the constructor it passed through, so an exception
   // wrapped on its way out may not lose the inner message.
   const std::string chained = thrownText([] { ToolboxRig("MFCC", melParameters(256, -1, 8000, 0, 4000)); });
   EXPECT_NE(chained.find("OUTPUTLENGTH is -1"), std::string::npos) << chained;
   EXPECT_NE(chained.find("Exception caught in MFCC constructor"), std::string::npos) << chained;
}
