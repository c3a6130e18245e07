/*
 * Tests the nodes that subtract a mean from each frame: CMS over a window of past and coming
 * frames, GCMS over the frames so far, and GCMS2 over the speech frames so far. Long noise streams
 * are compared with a Python reference, and short ones with means that can be worked out by hand.
 * The nodes keep sums between frames, so output is read from frame 0 upwards, and the reset tests
 * start again from there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

ParameterSet cmsParameters(int length, int back, int ahead) {
   return parameters({{"LENGTH", intObject(length)}, {"LOOKBACK", intObject(back)}, {"LOOKAHEAD", intObject(ahead)}});
}

// Frames of a single value keep the expected means easy to work out by hand.
std::vector<ObjectRef> scalarFrames(std::initializer_list<float> values) {
   std::vector<ObjectRef> frames;
   for (float v : values) frames.push_back(floats({v}));
   return frames;
}

std::vector<ObjectRef> flags(const std::vector<int> &values) {
   std::vector<ObjectRef> out;
   for (int v : values) out.push_back(boolObject(v != 0));
   return out;
}

// Writes the mask as 1,0,1, the form in which the reference receives it.
std::string joined(const std::vector<int> &values) {
   std::string text;
   for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
   return text;
}

void expectNear(const std::vector<float> &got, const std::vector<double> &want, double tolerance) {
   // A failed ASSERT leaves only this helper, which is enough to keep the loop from reading past
   // the shorter list; the calling test goes on.
   ASSERT_EQ(got.size(), want.size());
   for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

constexpr int kLength = 6, kFrames = 40;

}  // namespace

// Frames of 8 values with a constant offset per coefficient; the node reads
// LENGTH of them.
TEST(CMS, MatchesTheWeightedWindowMean) {
   std::vector<float> stream = noise(8 * kFrames, 1.0f, 31);
   for (std::size_t i = 0; i < stream.size(); ++i) stream[i] += static_cast<float>(i % 8);
   // The pairs are LOOKBACK, then LOOKAHEAD. They include windows with one side empty, and a
   // LOOKBACK of 50, which is longer than the stream of 40 frames.
   for (const auto &[back, ahead] : {std::pair{1, 1}, {5, 3}, {0, 4}, {7, 0}, {50, 2}}) {
      // The reference reads whole frames; it is given the first kLength values of each.
      std::vector<float> firstValues;
      // Copies 6 of each 8 values: frame 1 starts at value 8 and gives 8 to 13.
      for (int f = 0; f < kFrames; ++f)
         firstValues.insert(firstValues.end(), stream.begin() + f * 8, stream.begin() + f * 8 + kLength);
      // The reference takes the look-ahead before the look-back, the reverse of cmsParameters.
      const std::vector<double> want =
          pythonReference("cms", {std::to_string(kLength), std::to_string(ahead), std::to_string(back)}, firstValues);
      ToolboxRig rig("CMS", cmsParameters(kLength, back, ahead), {{"INPUT", framed(stream, 8)}});
      SCOPED_TRACE("LOOKBACK " + std::to_string(back) + " LOOKAHEAD " + std::to_string(ahead));
      // The start-up frames enter with one weight, and the sum is kept by
      // removals, so it strays from the ideal weighting by about 1e-5 of the
      // values; a frame too many or too few in the window is off by 0.1.
      expectNear(rig.joined(kFrames), want, 1e-4);
   }
}

TEST(CMS, ShortWindowsOnSmallStreams) {
   // The window is the current and the next frame.
   ToolboxRig ramp("CMS", cmsParameters(1, 1, 1), {{"INPUT", scalarFrames({0, 1, 2, 3, 4, 5, 6, 7})}});
   // The mean of c and c + 1 is c + 0.5, which leaves -0.5. Frame 7 is not read, as the ramp has
   // no 8 to follow it.
   for (int c = 0; c < 7; ++c) EXPECT_NEAR(ramp.frame(c)[0], -0.5f, 1e-4) << c;
   // A list of one input stands for a constant stream, whose mean is the value itself, so about 0
   // remains.
   ToolboxRig constant("CMS", cmsParameters(1, 1, 1), {{"INPUT", scalarFrames({1})}});
   for (int c = 0; c < 20; ++c) EXPECT_LT(std::abs(constant.frame(c)[0]), 1e-4f) << c;
}

TEST(CMS, RefillsItsWindowAfterReset) {
   const std::vector<ObjectRef> input = scalarFrames({3, 1, 4, 1, 5, 9, 2, 6});
   ToolboxRig fresh("CMS", cmsParameters(1, 2, 2), {{"INPUT", input}});
   ToolboxRig again("CMS", cmsParameters(1, 2, 2), {{"INPUT", input}});
   // Fills the window with values that would distort the first frames if the reset left them
   // there.
   for (int c = 0; c < 5; ++c) again.frame(c);
   again.node().reset();
   // Exact equality is asked for: after a reset the node repeats the same operations from the same
   // start, so not even rounding may differ.
   for (int c = 0; c < 6; ++c) EXPECT_EQ(again.frame(c), fresh.frame(c)) << c;
}

TEST(CMS, RefusesAnEmptyWindowAndShortFrames) {
   expectRefused([] { ToolboxRig rig("CMS", cmsParameters(2, 0, 0), {{"INPUT", {floats({1, 2})}}}); },
                 "LOOKAHEAD and LOOKBACK are both 0");
   // The two sizes add up to 2, so a test for an empty window would miss the negative one.
   expectRefused([] { ToolboxRig rig("CMS", cmsParameters(2, -1, 3), {{"INPUT", {floats({1, 2})}}}); },
                 "LOOKBACK out of range");
   // The frame's size is known only when it arrives, so this refusal comes from out and not from
   // building the node.
   expectRefused(
       [] {
          ToolboxRig rig("CMS", cmsParameters(4, 1, 1), {{"INPUT", {floats({1, 2})}}});
          rig.out(0);
       },
       "Input frame shorter than LENGTH");
}

TEST(GCMS, SubtractsTheMeanOfAllFramesSoFar) {
   ToolboxRig small("GCMS", parameters({{"LENGTH", intObject(1)}}), {{"INPUT", scalarFrames({1, 3, 8})}});
   // The current frame is part of the mean: 1 - 1 = 0, 3 - (1 + 3)/2 = 1 and 8 - (1 + 3 + 8)/3 =
   // 4.
   EXPECT_EQ(small.joined(3), (std::vector<float>{0, 1, 4}));

   const std::vector<float> stream = noise(kLength * kFrames, 2.0f, 32);
   // The reference takes a speech mask for both nodes; ones throughout make each frame count, as
   // GCMS does.
   const std::vector<double> want =
       pythonReference("gcms", {std::to_string(kLength), joined(std::vector<int>(kFrames, 1))}, stream);
   ToolboxRig rig("GCMS", parameters({{"LENGTH", intObject(kLength)}}), {{"INPUT", framed(stream, kLength)}});
   expectNear(rig.joined(kFrames), want, 1e-5);
}

// Speech masks: all speech (as GCMS), none (frame 0 alone sets the mean) and
// a mix.
TEST(GCMS2, OnlySpeechFramesMoveTheMean) {
   const std::vector<float> stream = noise(kLength * kFrames, 2.0f, 33);
   std::vector<int> mixed(kFrames);
   // Three frames without speech alternate with three frames of speech, beginning without.
   for (int c = 0; c < kFrames; ++c) mixed[c] = (c / 3) % 2;
   for (const std::vector<int> &mask : {std::vector<int>(kFrames, 1), std::vector<int>(kFrames, 0), mixed}) {
      const std::vector<double> want = pythonReference("gcms", {std::to_string(kLength), joined(mask)}, stream);
      ToolboxRig rig("GCMS2", parameters({{"LENGTH", intObject(kLength)}}),
                  {{"INPUT", framed(stream, kLength)}, {"IS_SPEECH", flags(mask)}});
      SCOPED_TRACE(joined(mask));
      expectNear(rig.joined(kFrames), want, 1e-5);
   }
}

TEST(GCMS2, ClearsItsMeanOnReset) {
   ToolboxRig rig("GCMS2", parameters({{"LENGTH", intObject(1)}}),
               {{"INPUT", scalarFrames({2, 6, 10})}, {"IS_SPEECH", flags({1})}});
   // Frame 1 gives 6 - (2 + 6)/2 = 2.
   EXPECT_EQ(rig.joined(2), (std::vector<float>{0, 2}));
   rig.node().reset();
   // With the sum cleared, 2 is its own mean and 0 remains. Had the old frames stayed, the mean
   // would be (2 + 6 + 2)/3 and the result about -1.33.
   EXPECT_EQ(rig.frame(0), std::vector<float>{0});
}
