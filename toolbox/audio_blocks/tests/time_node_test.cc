/*
 * Checks nodes that compute an output frame from a window running from LOOKBACK frames before it
 * to LOOKAHEAD frames after it. The tests build a ToolboxRig from a node type, its parameters and
 * its input frames, then pull output frames through it. Results are compared with a Python
 * reference, with sums worked out in place or with values found by hand. The last two tests turn
 * to input and parameters that must be refused.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

using Frame = std::vector<float>;

// An empty lengthName leaves the length parameter out and ignores `length`; the TimeEntropy cases
// use this, as they set no length.
ParameterSet window(const std::string &lengthName, int length, int back, int ahead) {
   ParameterSet params = parameters({{"LOOKBACK", intObject(back)}, {"LOOKAHEAD", intObject(ahead)}});
   if (!lengthName.empty()) params.add(lengthName, intObject(length));
   return params;
}

std::vector<ObjectRef> scalars(const std::vector<float> &values) {
   std::vector<ObjectRef> frames;
   for (float v : values) frames.push_back(floats({v}));
   return frames;
}

}  // namespace

TEST(TimeMedian, MatchesNumpyMedianOverTheWindow) {
   const int n = 5, frames = 14;
   const std::vector<float> stream = noise(n * frames, 10.0f, 7);
   // Full windows here hold 5, 4, 4 and 6 frames, so odd and even counts are both met, with reach
   // on both sides or on one only.
   for (const auto &[back, ahead] : {std::pair{2, 2}, std::pair{3, 0}, std::pair{0, 3}, std::pair{1, 4}}) {
      SCOPED_TRACE(std::to_string(back) + "/" + std::to_string(ahead));
      ToolboxRig rig("TimeMedian", window("LENGTH", n, back, ahead), {{"INPUT", framed(stream, n)}});
      poisonPool(n);
      const std::vector<double> want =
          pythonReference("median", {std::to_string(n), std::to_string(back), std::to_string(ahead)}, stream);
      ASSERT_EQ(want.size(), stream.size());
      const std::vector<float> got = rig.joined(frames);
      // The joined output is flat: value i belongs to frame i / 5 and element i % 5, so 12 is
      // element 2 of frame 2.
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], static_cast<float>(want[i])) << i;
   }
}

TEST(TimeMedian, OddAndEvenWindowsAtTheStart) {
   // LOOKBACK 2, LOOKAHEAD 2: frame 0 sees frames 0 to 2, frame 1 frames 0 to 3.
   ToolboxRig rig("TimeMedian", window("LENGTH", 1, 2, 2), {{"INPUT", scalars({5, 1, 4, 2, 9, 9})}});
   // The windows hold 5 1 4, then 5 1 4 2, then 5 1 4 2 9. The even one takes the mean of its two
   // middle values, (2 + 4) / 2 = 3.
   EXPECT_EQ(rig.frame(0), Frame{4});
   EXPECT_EQ(rig.frame(1), Frame{3});
   EXPECT_EQ(rig.frame(2), Frame{4});
   // Frames longer than LENGTH give their first LENGTH values; NaN sorts
   // above every number instead of upsetting the sort.
   const float qnan = std::numeric_limits<float>::quiet_NaN();
   ToolboxRig nan("TimeMedian", window("LENGTH", 2, 1, 1),
               {{"INPUT", {floats({qnan, 1, 7}), floats({3, qnan, 7}), floats({5, 2, 7})}}});
   // Sorted, element 0 is 3, 5, NaN and element 1 is 1, 2, NaN, so the medians are 5 and 2. The 7s
   // lie past LENGTH.
   EXPECT_EQ(nan.frame(1), (Frame{5, 2}));
}

// With LOOKBACK 1 and LOOKAHEAD 2 the oldest frame of window k is k - 1, and the output has 1 + 2
// + 1 = 4 values, one for each frame of the window. Frame 0 lacks its oldest frame and gives four
// zeros.
TEST(TimeAutocorr, InnerProductsOfTheOldestFrameWithTheWindow) {
   const std::vector<float> stream = noise(4 * 10, 1.0f, 3);
   const std::vector<ObjectRef> frames = framed(stream, 4);
   ToolboxRig rig("TimeAutocorr", window("INPUTLENGTH", 3, 1, 2), {{"INPUT", frames}});
   EXPECT_EQ(rig.frame(0), Frame(4, 0.0f));
   // At k = 5 the window ends at frame 7 of 10, so it stays clear of the end of the stream.
   for (int k = 1; k < 6; ++k) {
      const Frame y = rig.frame(k);
      ASSERT_EQ(y.size(), 4u);
      for (int h = 0; h < 4; ++h) {
         double dot = 0;
         // Only 3 of the 4 values in a frame count, as INPUTLENGTH is 3. The cast makes the
         // product a double before it is added.
         for (int i = 0; i < 3; ++i) dot += double(stream[4 * (k - 1) + i]) * stream[4 * (k - 1 + h) + i];
         EXPECT_NEAR(y[static_cast<std::size_t>(h)], dot, 1e-6) << k << " " << h;
      }
   }
   // A window of one frame: its energy.
   EXPECT_EQ(ToolboxRig("TimeAutocorr", window("INPUTLENGTH", 2, 0, 0), {{"INPUT", {floats({3, 4, 100})}}}).frame(0),
             Frame{25});
}

TEST(TimeEntropy, MeanSquaredDistanceToTheNearestFrame) {
   ToolboxRig rig("TimeEntropy", window("", 0, 1, 1), {{"INPUT", scalars({0, 1, 3, 3})}});
   EXPECT_EQ(rig.frame(0), Frame{0});
   EXPECT_EQ(rig.frame(1), Frame{2});  // nearest squared distances 1, 1, 4
   // The window is 1, 3, 3: the nearest squared distances are 4, 0 and 0, and their mean is 4/3.
   EXPECT_EQ(rig.frame(2), Frame{4 / 3.0f});
   ToolboxRig alone("TimeEntropy", window("", 0, 0, 0), {{"INPUT", scalars({5})}});
   // A lone frame has no other frame to be near, so the result is the largest float.
   EXPECT_EQ(alone.frame(0), Frame{std::numeric_limits<float>::max()});
}

TEST(TimeStatistics, Refusals) {
   const ObjectRef f1 = floats({1}), f2 = floats({1, 2}), f3 = floats({1, 2, 3});
   // The inner lambda copies its arguments, since `frames` belongs to the outer call. It both
   // builds the rig and pulls the frame, so a refusal at either step is caught.
   auto at = [](const std::string &type, const ParameterSet &params, std::vector<ObjectRef> frames, int count) {
      return [=] { ToolboxRig(type, params, {{"INPUT", frames}}).out(count); };
   };
   expectRefused(at("TimeMedian", window("LENGTH", 3, 1, 1), {f3, f2, f3}, 1), "Input frame shorter than LENGTH");
   expectRefused(at("TimeAutocorr", window("INPUTLENGTH", 3, 1, 1), {f3, f3, f2}, 1),
                 "Input frame shorter than INPUTLENGTH");
   // The length compared is the newest frame's: an older frame may not be
   // shorter.
   expectRefused(at("TimeEntropy", window("", 0, 1, 1), {f1, f3, f3}, 1), "Input frame shorter than the newest frame");
   // The newest frame has one value, so only the first value of each frame is compared; these are
   // all 1 and the distance is 0.
   EXPECT_EQ(ToolboxRig("TimeEntropy", window("", 0, 1, 1), {{"INPUT", {f3, f3, f1}}}).frame(1), Frame{0});
   // Frames before LOOKBACK read nothing: these inputs are no frames at all.
   const std::vector<ObjectRef> noFrames(4, intObject(1));
   EXPECT_EQ(ToolboxRig("TimeEntropy", window("", 0, 2, 1), {{"INPUT", noFrames}}).frame(1), Frame{0});
   EXPECT_EQ(ToolboxRig("TimeAutocorr", window("INPUTLENGTH", 3, 2, 0), {{"INPUT", noFrames}}).frame(1), Frame(3, 0.0f));
   expectRefused(at("TimeMedian", window("LENGTH", 3, -1, 1), {f3}, 0), "LOOKBACK out of range");
   expectRefused(at("TimeEntropy", window("", 0, 0, maxRequestFrames + 1), {f3}, 0), "LOOKAHEAD out of range");
}

// Every node that reaches around the current frame bounds the reach before the
// engine keeps that many frames for it.
TEST(Reach, RefusedOutsideZeroToTheRequestLimit) {
   // The smallest value above the permitted range.
   const int tooFar = maxRequestFrames + 1;
   const ParameterSet fir = parameters({{"LENGTH", intObject(1)}, {"FIR", textObject("<Vector 1>")},
                                        {"IIR", textObject("<Vector 1>")}, {"LOOKAHEAD", intObject(-1)}});
   const struct {
      const char *type;
      ParameterSet params;
      const char *message;
   } cases[] = {
       {"CMS", window("LENGTH", 1, -1, 1), "LOOKBACK out of range"},
       {"CMS", window("LENGTH", 1, 1, tooFar), "LOOKAHEAD out of range"},
       {"SampleDelay", intParameters({{"LENGTH", 1}, {"LOOKBACK", tooFar}}), "LOOKBACK out of range"},
       {"SampleDelay", intParameters({{"LENGTH", 1}, {"LOOKAHEAD", -1}}), "LOOKAHEAD out of range"},
       {"TimeFilter", fir, "LOOKAHEAD out of range"},
       {"PackFrames", intParameters({{"LENGTH", 1}, {"FRONT", 0}, {"BACK", -1}}), "BACK out of range"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.type) + ": " + c.message);
      // No inputs are given and no frame is pulled, so the refusal has to come from building the
      // rig.
      expectRefused([&] { ToolboxRig rig(c.type, c.params); }, c.message);
   }
}
