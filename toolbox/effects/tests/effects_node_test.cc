/*
 * Runs the Reverb and Saturate nodes in a small rig, feeding them lists of frames and checking the
 * frames that come out. For the reverb, framed() cuts a stream into frames and joinedStereo()
 * reads both outputs back in order, so that a result can be checked as one stream although the
 * tail crosses frame boundaries. For the saturation, one short frame per curve is compared with
 * known values, and bad thresholds must be refused while the node is being built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plugin.h"
#include "python_reference.h"

using namespace NV;
using namespace NV::test;

namespace {

// The last frame is shorter where n does not divide the stream: 1400 samples at n = 1139 give
// frames of 1139 and 261. An empty stream gives no frames, and n must not be 0, or the loop would
// never advance.
std::vector<ObjectRef> framed(const std::vector<float> &stream, std::size_t n) {
   std::vector<ObjectRef> frames;
   for (std::size_t at = 0; at < stream.size(); at += n)
      frames.push_back(floats(std::vector<float>(stream.begin() + at, stream.begin() + std::min(at + n, stream.size()))));
   return frames;
}

// n must be at least 1, since the first element is written without a check.
std::vector<float> impulse(std::size_t n) {
   std::vector<float> x(n, 0.0f);
   x[0] = 1.0f;
   return x;
}

// Output numbers for rig.frame().
constexpr int left = 0, right = 1;

struct Stereo {
   std::vector<float> left, right;
};

// Frames 0 to count - 1 of both outputs, joined. The node keeps one frame,
// so both outputs are read frame by frame.
Stereo joinedStereo(OneNodeRig &rig, int count) {
   Stereo out;
   for (int c = 0; c < count; ++c) {
      const std::vector<float> l = rig.frame(c, left), r = rig.frame(c, right);
      out.left.insert(out.left.end(), l.begin(), l.end());
      out.right.insert(out.right.end(), r.begin(), r.end());
   }
   return out;
}

}  // namespace

// The first tap of each channel, wherever the frame boundaries fall.
TEST(ReverbNode, ImpulseResponseAcrossFrames) {
   // With 1139 the second frame starts exactly on the right channel's first tap; 100 and 7 spread
   // each delay over many frames, 7 being far shorter than the shortest delay line.
   for (const std::size_t n : {100, 1139, 7}) {
      SCOPED_TRACE(n);
      const std::vector<ObjectRef> frames = framed(impulse(1400), n);
      ToolboxRig rig("Reverb", ParameterSet(), {{"LEFT", frames}, {"RIGHT", frames}});
      const int count = static_cast<int>(frames.size());
      const Stereo out = joinedStereo(rig, count);
      const std::vector<float> &l = out.left, &r = out.right;
      for (std::size_t i = 0; i < 1116; ++i) ASSERT_EQ(l[i], 0.0f) << i;
      // The shortest left comb holds 1116 samples and its right partner 23 more, 1139. Both inputs
      // carry the impulse, so the tap is (1 + 1) * 0.015 = 0.03 at a wet gain of 1.
      EXPECT_EQ(l[1116], 0.03f);
      for (std::size_t i = 0; i < 1139; ++i) ASSERT_EQ(r[i], 0.0f) << i;
      EXPECT_EQ(r[1139], 0.03f);
   }
}

// A reset drops the tail: the same input then gives what a fresh node gives.
TEST(ReverbNode, ResetStartsAfresh) {
   // 4000 samples are more than twice the longest comb, 1640, so the delay lines are full of
   // signal when the reset comes.
   const std::vector<ObjectRef> l = framed(noise(4000, 1.0f, 21), 256), r = framed(noise(4000, 1.0f, 22), 256);
   ToolboxRig rig("Reverb", parameters({{"ROOMSIZE", floatObject(0.9f)}, {"DRY", floatObject(0.1f)}}),
                  {{"LEFT", l}, {"RIGHT", r}});
   const int count = static_cast<int>(l.size());
   const Stereo first = joinedStereo(rig, count);
   // Without this the second run would start on the tail of the first, and the exact comparison
   // below would fail.
   rig.reset();
   const Stereo again = joinedStereo(rig, count);
   EXPECT_EQ(again.left, first.left);
   EXPECT_EQ(again.right, first.right);
}

TEST(ReverbNode, DryHalfWithoutWetPassesTheInput) {
   const std::vector<float> x = noise(3000, 1.0f, 23), y = noise(3000, 1.0f, 24);
   // The model doubles the dry level, so 0.5 becomes a gain of exactly 1. With the wet gain at 0
   // the outputs can be compared with the inputs bit for bit.
   ToolboxRig rig("Reverb", parameters({{"DRY", floatObject(0.5f)}, {"WET", floatObject(0.0f)}}),
                  {{"LEFT", framed(x, 500)}, {"RIGHT", framed(y, 500)}});
   // 3000 samples in frames of 500 make six frames.
   const Stereo out = joinedStereo(rig, 6);
   EXPECT_EQ(out.left, x);
   EXPECT_EQ(out.right, y);
}

// Empty blocks give empty blocks and leave the model as it was.
TEST(ReverbNode, EmptyBlocksPassThrough) {
   // The impulse starts in frame 2, after two empty frames, and its tap must still lie 1116
   // samples into that frame.
   std::vector<ObjectRef> frames{floats({}), floats({})};
   for (ObjectRef &f : framed(impulse(1200), 1200)) frames.push_back(f);
   ToolboxRig rig("Reverb", ParameterSet(), {{"LEFT", frames}, {"RIGHT", frames}});
   EXPECT_TRUE(rig.frame(0, left).empty());
   EXPECT_TRUE(rig.frame(1, right).empty());
   EXPECT_EQ(rig.frame(2, left)[1116], 0.03f);
}

TEST(ReverbNode, RefusesBlocksOfDifferentLengths) {
   // The rig is built outside the check: the refusal is expected when output is requested, with
   // two samples on the left and one on the right.
   ToolboxRig rig("Reverb", ParameterSet(), {{"LEFT", {floats({1, 2})}}, {"RIGHT", {floats({1})}}});
   expectRefused([&] { rig.out(0); }, "Two different frame lengths for Reverb");
}

// A threshold of 1 makes the expected values those of the plain curves. Words match by exact
// spelling, so "Tanh" clips hard, as does an absent parameter, which the null word marks.
TEST(SaturateNode, CurvesByName) {
   const std::vector<float> x{2.0f, -5.0f, 0.5f};
   const struct {
      const char *word;
      std::vector<float> y;
   } cases[] = {
       {nullptr, {1, -1, 0.5f}},
       {"hard", {1, -1, 0.5f}},
       {"tanh", {0.9640276f, std::tanh(-5.0f), std::tanh(0.5f)}},
       {"atan", {0.7048328f, static_cast<float>(0.6366197723675814 * std::atan(-5.0f)),
                 static_cast<float>(0.6366197723675814 * std::atan(0.5f))}},
       {"soft4", {2.0f / std::pow(17.0f, 0.25f), -5.0f / std::pow(626.0f, 0.25f), 0.5f / std::pow(1.0625f, 0.25f)}},
       {"Tanh", {1, -1, 0.5f}},
       {"", {1, -1, 0.5f}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.word ? c.word : "absent");
      ParameterSet params = parameters({{"THRESHOLD", floatObject(1.0f)}});
      if (c.word) params.add("SATURATION", textObject(c.word));
      // Stale NaNs in the pool show any element left unwritten.
      {
         // These frames have the length of the coming output and are released at the end of this
         // scope, before the node allocates its own.
         std::vector<ObjectRef> stale;
         for (int i = 0; i < 4; ++i)
            stale.push_back(floats(std::vector<float>(x.size(), std::numeric_limits<float>::quiet_NaN())));
      }
      ToolboxRig rig("Saturate", params, {{"INPUT", {floats(x), floats({})}}});
      const std::vector<float> y = rig.frame(0);
      ASSERT_EQ(y.size(), c.y.size());
      for (std::size_t i = 0; i < y.size(); ++i) EXPECT_FLOAT_EQ(y[i], c.y[i]) << i;
      EXPECT_TRUE(rig.frame(1).empty());
   }
}

TEST(SaturateNode, RefusesAThresholdThatIsNotPositive) {
   // NaN belongs in this list because it compares false with everything: the node's test
   // !(threshold > 0) catches it, where threshold <= 0 would not.
   for (const float T : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
      expectRefused([&] { ToolboxRig rig("Saturate", parameters({{"THRESHOLD", floatObject(T)}})); },
                    "THRESHOLD must be above 0");
   }
   // An integer is not converted to a float. The cast fails before the range check is reached, so
   // the message differs although 1 would be in range.
   const std::string text =
       thrownText([&] { ToolboxRig rig("Saturate", parameters({{"THRESHOLD", intObject(1)}})); });
   EXPECT_NE(text.find("Cast error"), std::string::npos) << text;
}
