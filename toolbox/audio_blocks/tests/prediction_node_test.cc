/*
 * Tests the nodes of linear and long-term prediction: predictors from frames and from power
 * spectra, bandwidth expansion, autocorrelation, pitch search, the long-term filter pair and the
 * low-pass design. Nodes run in a toolbox rig, and their frames are compared with Python
 * references, with sums written out in the test or with small results known by hand. Several tests
 * join nodes into a round trip, where the second must undo the first. Nodes that look back into
 * the previous frame are given several frames, since the first has no past.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

using Frame = std::vector<float>;

// The size check comes first because the loop indexes both vectors by got.size(). ASSERT leaves
// only this helper, so the calling test goes on.
void expectNear(const std::vector<float> &got, const std::vector<double> &want, double tolerance,
                const std::string &what) {
   ASSERT_EQ(got.size(), want.size()) << what;
   for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " at " << i;
}

}  // namespace

TEST(LPC, AgreesWithToeplitzSolutionsFrameByFrame) {
   const int n = 64, length = 11, frames = 6;
   const std::vector<float> stream = noise(n * frames, 1.0f, 7);
   ToolboxRig rig("LPC", parameters({{"OUTPUTLENGTH", intObject(length)}}), {{"INPUT", framed(stream, n)}});
   // Length 11 is the leading 1 and ten coefficients. The six frames are solved one by one, which
   // gives 66 values in a row.
   const std::vector<double> want = pythonReference("lpc", {std::to_string(n), std::to_string(length)}, stream);
   expectNear(rig.joined(frames), want, 2e-4, "LPC");
}

TEST(LPC, EdgeCases) {
   const Frame x{0.3f, -1.0f, 0.5f, 0.8f, -0.2f, 0.1f};
   const Frame plain = applied("LPC", parameters({{"OUTPUTLENGTH", intObject(3)}}), floats(x));
   const Frame shrunk =
       applied("LPC", parameters({{"OUTPUTLENGTH", intObject(3)}, {"RADIUS", floatObject(0.9f)}}), floats(x));
   // RADIUS multiplies coefficient i by its i-th power, so the leading 1 stays. The parentheses
   // matter for exact equality, as the two factors of 0.9f are multiplied first.
   EXPECT_EQ(shrunk, (Frame{1.0f, plain[1] * 0.9f, plain[2] * (0.9f * 0.9f)}));
   // The size must be that of the output, 4, for the node to pick up one of the NaN vectors;
   // entries it failed to write would then differ from 0.
   poisonPool(4);
   // Silence has no energy to divide by; the expected predictor is the trivial one.
   EXPECT_EQ(applied("LPC", parameters({{"OUTPUTLENGTH", intObject(4)}}), floats(Frame(8, 0.0f))),
             (Frame{1.0f, 0.0f, 0.0f, 0.0f}));
   // Length 1 means order 0, which leaves only the leading 1.
   EXPECT_EQ(applied("LPC", parameters({{"OUTPUTLENGTH", intObject(1)}}), floats(x)), Frame{1.0f});
   // Lags past a short frame are zero, and the predictor is still full.
   const Frame shortFrame = applied("LPC", parameters({{"OUTPUTLENGTH", intObject(5)}}), floats(Frame{1.0f, 0.5f}));
   ASSERT_EQ(shortFrame.size(), 5u);
   // The two samples give the lags 1.25 and 0.5 and then zeros, while four coefficients are asked
   // for.
   for (float v : shortFrame) EXPECT_TRUE(std::isfinite(v));
}

// The model spectrum has no Nyquist bin, which PS2LPC then reads as 0: the
// round trip comes close only over many bins.
TEST(PS2LPC, RecoversThePredictorOfItsModelSpectrum) {
   for (unsigned seed : {1u, 2u, 3u}) {
      // Order 10 gives 11 values with the leading 1, which is why PS2LPC is asked for 11 below.
      const Frame a = stablePredictor(10, 0.5f, seed);
      const ObjectRef spectrum = floats(applied("LPC2PS", parameters({{"OUTPUTLENGTH", intObject(512)}}), floats(a)));
      const Frame back = applied(
          "PS2LPC", parameters({{"INPUTLENGTH", intObject(512)}, {"OUTPUTLENGTH", intObject(11)}}), spectrum);
      expectNear(back, std::vector<double>(a.begin(), a.end()), 2e-3, "seed " + std::to_string(seed));
   }
}

TEST(PS2LPC, EdgeCasesAndRefusals) {
   const ParameterSet params = parameters({{"INPUTLENGTH", intObject(4)}, {"OUTPUTLENGTH", intObject(3)}});
   poisonPool(3);
   EXPECT_EQ(applied("PS2LPC", params, floats(Frame(4, 0.0f))), (Frame{1.0f, 0.0f, 0.0f}));
   // The length is checked against INPUTLENGTH, here 5 values against 4.
   expectRefused([&] { applied("PS2LPC", params, floats(Frame(5, 1.0f))); }, "Input length mismatch");
   // An order past the 2N lags the spectrum gives is refused when built.
   expectRefused(
       [] {
          // Four bins give 8 lags, so 9 coefficients are one too many. No input is connected,
          // because the constructor alone must refuse.
          ToolboxRig rig("PS2LPC", parameters({{"INPUTLENGTH", intObject(4)}, {"OUTPUTLENGTH", intObject(9)}}));
       },
       "OUTPUTLENGTH exceeds twice INPUTLENGTH");
}

TEST(LPC2PS, ModelSpectra) {
   const ParameterSet params = parameters({{"OUTPUTLENGTH", intObject(4)}});
   // The model spectrum is 1 / |A|^2, and a predictor of just 1 makes it 1 in each bin.
   EXPECT_EQ(applied("LPC2PS", params, floats({1.0f})), Frame(4, 1.0f));
   // This predictor is zero at frequency 0, so bin 0 divides by 0 and is infinite. Bin k of 4 lies
   // at k * pi / 4, which puts bin 2 at pi / 2, where the value is 1 / 2.
   const Frame flat = applied("LPC2PS", params, floats({1.0f, -1.0f}));
   EXPECT_EQ(flat[0], std::numeric_limits<float>::infinity());
   EXPECT_NEAR(flat[2], 0.5f, 1e-6f);  // |1 - e^(-j pi/2)|^2 = 2
}

TEST(BWExpan, ScalesByPowersAcrossGrowingFrames) {
   ToolboxRig rig("BWExpan", parameters({{"GAMMA", floatObject(0.5f)}}),
               {{"INPUT", {floats({2.0f, 2.0f}), floats({1.0f, 1.0f, 1.0f, 1.0f}), floats({3.0f})}}});
   // Value i is multiplied by GAMMA to the power i, starting from 1 in each frame. The lengths 2,
   // 4 and 1 make the node need more powers than its first frame did, then fewer.
   EXPECT_EQ(rig.frame(0), (Frame{2.0f, 1.0f}));
   EXPECT_EQ(rig.frame(1), (Frame{1.0f, 0.5f, 0.25f, 0.125f}));
   EXPECT_EQ(rig.frame(2), Frame{3.0f});
}

TEST(Autocor, ContinuesIntoThePreviousFrame) {
   const int n = 16, frames = 4, first = 2, last = 9;
   const std::vector<float> stream = noise(n * frames, 1.0f, 11);
   ToolboxRig rig("Autocor",
               parameters({{"START", intObject(first)}, {"END", intObject(last)}, {"CONTINUOUS", boolObject(true)}}),
               {{"INPUT", framed(stream, n)}});
   for (int k = 0; k < frames; ++k) {
      std::vector<double> want;
      for (int l = first; l <= last; ++l) {
         double sum = 0.0;
         for (int t = k * n; t < (k + 1) * n; ++t)
            if (t - l >= 0) sum += static_cast<double>(stream[t]) * stream[t - l];
         want.push_back(sum);
      }
      expectNear(rig.frame(k), want, 1e-5, "frame " + std::to_string(k));
   }
}

TEST(Autocor, NormalisedEnergyAndRefusedReach) {
   const ParameterSet zeroLag =
       parameters({{"START", intObject(0)}, {"END", intObject(0)}, {"NORMALIZE", boolObject(true)}});
   // Lag 0 divided by the energy is 4.25 / 4.25 = 1. The silent frame below must give 0, not the
   // NaN of 0 / 0.
   EXPECT_EQ(applied("Autocor", zeroLag, floats({0.5f, -2.0f})), Frame{1.0f});
   EXPECT_EQ(applied("Autocor", zeroLag, floats({0.0f, 0.0f})), Frame{0.0f});
   // Without CONTINUOUS, lags past the frame are simply zero.
   EXPECT_EQ(applied("Autocor", parameters({{"START", intObject(3)}, {"END", intObject(4)}}), floats({1.0f, 1.0f})),
             (Frame{0.0f, 0.0f}));
   const ParameterSet continuous =
       parameters({{"START", intObject(0)}, {"END", intObject(4)}, {"CONTINUOUS", boolObject(true)}});
   expectRefused(
       [&] {
          // Lag 4 at the first sample of frame 1 needs four earlier samples, and the previous
          // frame has three.
          ToolboxRig rig("Autocor", continuous, {{"INPUT", {floats(Frame(3, 1.0f)), floats(Frame(3, 1.0f))}}});
          rig.frame(1);
       },
       "Lags reach past the previous frame");
   expectRefused(
       [&] {
          // The current frame of 8 is long enough by itself; the previous one of 2 is what falls
          // short.
          ToolboxRig rig("Autocor", continuous, {{"INPUT", {floats(Frame(2, 1.0f)), floats(Frame(8, 1.0f))}}});
          rig.frame(1);
       },
       "Lags reach past the previous frame");
}

TEST(LTP, FindsThePeriodOfAnImpulseTrain) {
   const int period = 20, n = 80;
   Frame train(n, 0.0f);
   for (int t = 0; t < n; t += period) train[t] = 1.0f;
   ToolboxRig rig("LTP", parameters({{"START", intObject(8)}, {"END", intObject(60)}}), {{"INPUT", {floats(train)}}});
   // From frame 1 on, each of the four impulses meets another one 20 samples earlier, the first of
   // them in the previous frame. Lags 40 and 60 match just as well, so this also asks that the
   // shortest wins. The small term in the divisor vanishes in float, and the gain is 1.
   for (int k = 1; k < 3; ++k) EXPECT_EQ(rig.frame(k), (Frame{4.0f / (1e-8f + 4.0f), float(period)})) << k;
}

TEST(LTP, SilenceGrowthAndRefusals) {
   const ParameterSet params = parameters({{"START", intObject(10)}, {"END", intObject(30)}});
   // Without energy the gain is 0 and the lag stays at START.
   EXPECT_EQ(applied("LTP", params, floats(Frame(40, 0.0f))), (Frame{0.0f, 10.0f}));
   Frame growing(64);
   for (int t = 0; t < 64; ++t) growing[t] = std::pow(1.05f, float(t));
   // The signal grows by 1.05^10, about 1.63, over even the shortest lag; the gain is held at 1.2.
   EXPECT_EQ(applied("LTP", params, floats(growing))[0], 1.2f);
   expectRefused([&] { applied("LTP", params, floats(Frame(20, 1.0f))); }, "END 30 lies past the frame of 20");
   // A START below 8 is refused as the node is built, before there is a frame.
   expectRefused([] { ToolboxRig rig("LTP", parameters({{"START", intObject(4)}, {"END", intObject(30)}})); },
                 "LTP needs 8 <= START <= END");
}

TEST(LongTermFilters, ErrorFilterMatchesTheStreamAndSynthesisUndoesIt) {
   const int n = 50, frames = 6;
   const std::vector<float> stream = noise(n * frames, 1.0f, 5);
   const std::vector<float> gains = noise(frames, 0.9f, 6);
   std::vector<ObjectRef> filter;
   std::vector<int> lags;
   for (int k = 0; k < frames; ++k) {
      // Gives the lags 3, 20 and 37 in turn, all within the frame of 50. The 0.3 added below must
      // be dropped by the node, since the check uses the whole lag.
      lags.push_back((k * 17 + 3) % (n + 1));
      filter.push_back(floats({gains[k], float(lags[k]) + 0.3f}));
   }
   ToolboxRig error("LTF", ParameterSet(), {{"INPUT", framed(stream, n)}, {"FILTER", filter}});
   const std::vector<float> e = error.joined(frames);
   ASSERT_EQ(e.size(), stream.size());
   for (int t = 0; t < n * frames; ++t) {
      const int k = t / n;
      // The past comes from the whole stream, so lag 37 at the start of a frame reaches into the
      // one before.
      const float past = t - lags[k] >= 0 ? stream[t - lags[k]] : 0.0f;
      EXPECT_NEAR(e[t], stream[t] - gains[k] * past, 1e-6) << t;
   }
   // Synthesis must add back its own earlier output, not the error signal. With a lag of 3 that
   // output is made within the same frame.
   ToolboxRig synthesis("ILTF", ParameterSet(), {{"INPUT", framed(e, n)}, {"FILTER", filter}});
   const std::vector<float> back = synthesis.joined(frames);
   for (int t = 0; t < n * frames; ++t) EXPECT_NEAR(back[t], stream[t], 1e-5) << t;
}

TEST(LongTermFilters, RefuseLagsOutsideTheFrame) {
   for (const char *type : {"LTF", "ILTF"}) {
      // In turn: a lag one past the frame of 8, a negative lag, a filter without a lag, and a lag
      // too large for an int, whose conversion C++ leaves undefined, so it must be refused before
      // converting.
      for (const Frame &filter : {Frame{0.5f, 9.0f}, Frame{0.5f, -1.0f}, Frame{0.5f}, Frame{0.5f, 1e30f}}) {
         const std::string text = thrownText([&] {
            ToolboxRig rig(type, ParameterSet(), {{"INPUT", {floats(Frame(8, 1.0f))}}, {"FILTER", {floats(filter)}}});
            rig.frame(0);
         });
         EXPECT_NE(text.find("Node node: "), std::string::npos) << type << ": " << text;
      }
   }
}

TEST(LPFilter, IsTheHammingWindowedSincOfFirwin) {
   for (const auto &[length, theta] : {std::pair{11, 0.3f}, std::pair{31, 0.5f}}) {
      ToolboxRig rig("LPFilter", parameters({{"LENGTH", intObject(length)}, {"THETA", floatObject(theta)}}));
      const std::vector<double> want = pythonReference("firwin", {std::to_string(length), std::to_string(theta)}, {});
      expectNear(rig.frame(0), want, 1e-6, "LENGTH " + std::to_string(length));
      // Both counts give the same object, not just equal values: the filter does not depend on the
      // count and is shared.
      EXPECT_EQ(rig.out(0).get(), rig.out(7).get());
   }
   // At the full band the sinc vanishes everywhere but at the centre.
   ToolboxRig full("LPFilter", parameters({{"LENGTH", intObject(5)}, {"THETA", floatObject(1.0f)}}));
   expectNear(full.frame(0), {0.0, 0.0, 1.0, 0.0, 0.0}, 1e-7, "full band");
   ToolboxRig high("LPFilter", parameters({{"LENGTH", intObject(11)}, {"THETA", floatObject(0.3f)}, {"HP", boolObject(true)}}));
   const Frame h = high.frame(0);
   double sum = 0.0;
   for (float v : h) sum += v;
   // The taps of a high-pass add up to its gain at frequency 0, which must be 0.
   EXPECT_NEAR(sum, 0.0, 1e-6);
}
