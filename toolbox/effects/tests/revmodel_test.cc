/*
 * Tests the reverberator directly, without a node around it. Most checks feed an impulse or seeded
 * noise through processed(), which calls the model block by block, and look at where the first
 * sound appears or compare whole outputs. Since a model keeps its tail between calls, tests that
 * compare two runs use a fresh model for each; the freeze test reuses one on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "python_reference.h"
#include "revmodel.h"

using namespace NV;
using namespace NV::test;

namespace {

struct Stereo {
   std::vector<float> left, right;
};

// The model's output for the given inputs, processed in blocks of at most
// block samples.
Stereo processed(revmodel &model, const std::vector<float> &left, const std::vector<float> &right,
                 std::size_t block) {
   // Both outputs take their length from left, so right must be at least as long.
   Stereo out{std::vector<float>(left.size()), std::vector<float>(left.size())};
   // block must not be 0, or this loop would never advance.
   for (std::size_t at = 0; at < left.size(); at += block) {
      const std::size_t n = std::min(block, left.size() - at);
      model.processreplace(&left[at], &right[at], &out.left[at], &out.right[at], static_cast<long>(n), 1);
   }
   return out;
}

std::vector<float> impulse(std::size_t n, float height = 1.0f) {
   std::vector<float> x(n, 0.0f);
   x[0] = height;
   return x;
}

// Index of the first non-zero sample, or the length.
std::size_t firstNonZero(const std::vector<float> &x) {
   return static_cast<std::size_t>(std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; }) - x.begin());
}

}  // namespace

// The shortest comb of each channel answers first, after 1116 and 1139 samples. The all-passes
// pass part of their input on at once and so add no delay to it, and the dry level starts at 0, so
// nothing is heard earlier. The block sizes cover one call for the whole signal, many calls, and
// one call per sample.
TEST(Reverberation, ImpulseReachesEachChannelAtItsFirstComb) {
   for (std::size_t block : {4096, 100, 1}) {
      SCOPED_TRACE(block);
      revmodel model;
      const Stereo out = processed(model, impulse(1500), impulse(1500), block);
      ASSERT_EQ(firstNonZero(out.left), 1116u);
      ASSERT_EQ(firstNonZero(out.right), 1139u);
      // Each all-pass flips the sign of what it passes on at once, and four flips cancel, so the
      // tap is positive.
      EXPECT_EQ(out.left[1116], 0.015f * 2.0f);
      EXPECT_EQ(out.right[1139], 0.015f * 2.0f);
   }
}

TEST(Reverberation, InterleavedBuffersWithASkipOfTwo) {
   const std::size_t n = 3000;
   const std::vector<float> left = noise(n, 1.0f, 1), right = noise(n, 1.0f, 2);
   std::vector<float> in(2 * n), out(2 * n);
   for (std::size_t i = 0; i < n; ++i) {
      // Left samples take the even places and right ones the odd places, so a skip of 2 leads each
      // pointer through its own channel.
      in[2 * i] = left[i];
      in[2 * i + 1] = right[i];
   }
   revmodel interleaved, plain;
   interleaved.processreplace(&in[0], &in[1], &out[0], &out[1], static_cast<long>(n), 2);
   const Stereo expected = processed(plain, left, right, n);
   for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(out[2 * i], expected.left[i]) << i;
      ASSERT_EQ(out[2 * i + 1], expected.right[i]) << i;
   }
}

// The model is linear and time-invariant: any input gives the sum of its
// convolutions with the measured impulse responses (numpy), whatever the
// block boundaries, with non-trivial dry and cross paths.
TEST(Reverberation, NoiseEqualsItsConvolutionWithTheImpulseResponses) {
   const std::size_t n = 6000;
   auto configured = [] {
      // The model can be neither copied nor moved, so each fresh one is handed out by pointer. The
      // settings must be the same for all runs, or the responses would not describe the model that
      // gets the noise.
      auto model = std::make_unique<revmodel>();
      model->setdry(0.25f);
      model->setwidth(0.6f);
      model->setroomsize(0.8f);
      model->setdamp(0.3f);
      return model;
   };
   const std::vector<float> silence(n, 0.0f);
   // One input at a time gets the impulse, which gives the four responses from each input to each
   // output.
   const Stereo fromLeft = processed(*configured(), impulse(n), silence, n);
   const Stereo fromRight = processed(*configured(), silence, impulse(n), n);
   const std::vector<float> left = noise(n, 1.0f, 7), right = noise(n, 1.0f, 8);
   // 333 does not divide 6000: the run takes 18 full blocks and a last one of 6 samples.
   const Stereo out = processed(*configured(), left, right, 333);

   std::vector<float> input;
   // Six signals of n samples lie end to end in this order, the four responses before the two
   // inputs. The result holds the left output in its first n values and the right one after it.
   for (const std::vector<float> *v : {&fromLeft.left, &fromLeft.right, &fromRight.left, &fromRight.right,
                                       &left, &right})
      input.insert(input.end(), v->begin(), v->end());
   const std::vector<double> expected = pythonReference("stereo", {std::to_string(n)}, input);
   ASSERT_EQ(expected.size(), 2 * n);
   for (std::size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(out.left[i], expected[i], 1e-5) << i;
      ASSERT_NEAR(out.right[i], expected[n + i], 1e-5) << i;
   }
   // Two silent signals would also agree, so the output must contain some sound.
   EXPECT_NE(firstNonZero(out.left), n);
}

TEST(Reverberation, SettingsReadBackOnTheirOwnScale) {
   revmodel model;
   EXPECT_FLOAT_EQ(model.getroomsize(), initialroom);
   EXPECT_FLOAT_EQ(model.getdamp(), initialdamp);
   EXPECT_FLOAT_EQ(model.getwet(), initialwet);
   EXPECT_EQ(model.getdry(), 0.0f);
   EXPECT_EQ(model.getwidth(), 1.0f);
   EXPECT_EQ(model.getmode(), 0.0f);
   // Stored as 0.5 * 0.28 + 0.7 = 0.84; the getter takes offset and scale out again, which can
   // leave a rounding error.
   model.setroomsize(0.5f);
   EXPECT_NEAR(model.getroomsize(), 0.5f, 1e-6);
   model.setdamp(0.25f);
   EXPECT_FLOAT_EQ(model.getdamp(), 0.25f);
   model.setdry(0.4f);
   EXPECT_FLOAT_EQ(model.getdry(), 0.4f);
   // The mode reads back as a state, not as the number set: 0.7 lies above the limit of 0.5 and
   // gives 1, 0.3 gives 0.
   model.setmode(0.7f);
   EXPECT_EQ(model.getmode(), 1.0f);
   model.setmode(0.3f);
   EXPECT_EQ(model.getmode(), 0.0f);
}

// Width 0 mixes both wet signals equally into both outputs; width 1 keeps
// them apart: the right tail's first sample, at 1139, reaches the left
// output only through the cross gain, wet x (1 - width) / 2.
TEST(Reverberation, WidthSetsTheCrossMix) {
   const std::size_t n = 2000;
   const std::vector<float> left = noise(n, 1.0f, 3), right = noise(n, 1.0f, 4);
   revmodel narrow;
   narrow.setwidth(0.0f);
   const Stereo mono = processed(narrow, left, right, n);
   // Both wet gains are wet / 2 and the dry level is 0, so the two outputs add the same products
   // in swapped order and agree exactly.
   EXPECT_EQ(mono.left, mono.right);
   for (const float width : {1.0f, 0.5f, 0.0f}) {
      revmodel model;
      model.setwidth(width);
      const Stereo out = processed(model, impulse(n), impulse(n), n);
      // The left channel's own signal is 0 here: its second comb answers at 1188 and the earliest
      // all-pass echo comes at 1116 + 225 = 1341. Width 0.5 thus gives 0.03 * 0.5 / 2 = 0.0075.
      EXPECT_FLOAT_EQ(out.left[1139], 0.03f * (1.0f - width) / 2.0f) << width;
   }
}

TEST(Reverberation, MixAddsWhatReplaceWrites) {
   const std::size_t n = 2500;
   const std::vector<float> left = noise(n, 1.0f, 5), right = noise(n, 1.0f, 6);
   revmodel a, b;
   const Stereo replaced = processed(a, left, right, n);
   // Starting values that are not zero and differ by channel show that the outputs are added to
   // and not swapped.
   std::vector<float> outL(n, 1.0f), outR(n, -2.0f);
   b.processmix(left.data(), right.data(), outL.data(), outR.data(), static_cast<long>(n), 1);
   for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(outL[i], 1.0f + replaced.left[i]) << i;
      ASSERT_EQ(outR[i], -2.0f + replaced.right[i]) << i;
   }
}

// Freeze mode holds the tail: mute leaves it, no new input enters, and the
// combs recirculate it undamped. Outside freeze mode mute silences it.
TEST(Reverberation, FreezeHoldsTheTailAndMuteSilencesItOtherwise) {
   const std::size_t n = 3000;
   const std::vector<float> silence(n, 0.0f);
   for (const bool freeze : {true, false}) {
      SCOPED_TRACE(freeze);
      revmodel model;
      // This run is there to fill the delay lines; its output is not needed.
      processed(model, impulse(n), impulse(n), n);
      model.setmode(freeze ? 1.0f : 0.0f);
      model.mute();
      const Stereo after = processed(model, impulse(n), impulse(n), n);
      if (freeze) {
         EXPECT_LT(firstNonZero(after.left), n);
         // A model frozen from the start has empty delay lines, so any sound would have to come
         // from the new impulse, which the input gain of 0 keeps out.
         revmodel silent;
         silent.setmode(1.0f);
         EXPECT_EQ(firstNonZero(processed(silent, impulse(n), impulse(n), n).left), n) << "input entered";
      } else {
         // A tail left in the delay lines would be heard before the new impulse reaches the first
         // comb's end.
         EXPECT_EQ(firstNonZero(after.left), 1116u);
      }
   }
}

TEST(Reverberation, NothingHappensForNoSamples) {
   revmodel model;
   float in = 1.0f, out = 5.0f;
   model.processreplace(&in, &in, &out, &out, 0, 1);
   model.processreplace(&in, &in, &out, &out, -3, 1);
   EXPECT_EQ(out, 5.0f);
   // Had one of the calls above taken in its sample of 1, the first sound would come at 1115.
   const Stereo after = processed(model, impulse(1200), impulse(1200), 1200);
   EXPECT_EQ(firstNonZero(after.left), 1116u);
}

TEST(Reverberation, FlushToZeroOnlyTouchesZerosAndSubnormals) {
   // The smallest normal float is about 1.175e-38, so 1e-40 is subnormal and 1.2e-38 just above
   // the limit.
   EXPECT_EQ(flushToZero(1e-40f), 0.0f);
   EXPECT_EQ(flushToZero(-1e-40f), 0.0f);
   EXPECT_EQ(flushToZero(1.2e-38f), 1.2e-38f);
   EXPECT_EQ(flushToZero(-3.0f), -3.0f);
}
