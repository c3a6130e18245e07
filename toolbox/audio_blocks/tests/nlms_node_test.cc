/*
 * Runs the NLMS node in a toolbox rig on white noise and on that noise filtered by a known FIR,
 * and checks that its output comes to follow the filtered signal. Learning takes many samples, so
 * accuracy is judged on the last frame only, while the first samples show the starting state.
 * Further tests cover reset, a long silence and frames the node must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

ParameterSet nlmsParameters(int taps, float alpha, float beta, float power) {
   return parameters({{"FILTER_LENGTH", intObject(taps)},
                      {"ALPHA", floatObject(alpha)},
                      {"BETA", floatObject(beta)},
                      {"POWER", floatObject(power)}});
}

constexpr int kFrame = 64;
const std::string kTaps = "0.5,-0.3,0.2,0.1";

// INPUT white noise, REF that noise through a known 4-tap FIR (scipy).
struct Identification {
   std::vector<float> input;
   std::vector<float> ref;
};

Identification identification(int frames, unsigned seed) {
   Identification id{noise(kFrame * frames, 1.0f, seed), {}};
   // The denominator "1" makes the reference a pure FIR filter with the taps of kTaps; its doubles
   // are narrowed to float below to serve as REF.
   const std::vector<double> filtered = pythonReference("lfilter", {std::to_string(kFrame), kTaps, "1"}, id.input);
   id.ref.assign(filtered.begin(), filtered.end());
   return id;
}

// Samples before `from` are left out, so that a caller can skip the stretch in which the filter is
// still adapting.
float largestError(const std::vector<float> &got, const std::vector<float> &want, std::size_t from) {
   float worst = 0.0f;
   for (std::size_t i = from; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
   return worst;
}

}  // namespace

// The estimate of REF converges to the FIR's output; with 4 taps or more the
// filter can match it exactly, with fewer it cannot.
TEST(NLMS, IdentifiesAKnownFirFromWhiteNoise) {
   const int frames = 80;
   const Identification id = identification(frames, 41);
   ToolboxRig rig("NLMS", nlmsParameters(4, 0.05f, 0.01f, 1.0f),
               {{"INPUT", framed(id.input, kFrame)}, {"REF", framed(id.ref, kFrame)}});
   const std::vector<float> out = rig.joined(frames);
   // The weights start at 0, so the first estimate is 0 whatever the input.
   EXPECT_EQ(out[0], 0.0f);
   EXPECT_GT(std::abs(out[1]), 0.0f);  // adapted after the first sample already
   // Only the last frame counts, samples 5056 to 5119 of 5120.
   EXPECT_LT(largestError(out, id.ref, out.size() - kFrame), 1e-3f);

   ToolboxRig tooShort("NLMS", nlmsParameters(2, 0.05f, 0.01f, 1.0f),
                    {{"INPUT", framed(id.input, kFrame)}, {"REF", framed(id.ref, kFrame)}});
   // Two taps cannot supply the 0.2 and 0.1 of the FIR's later taps, and white noise gives no way
   // to predict those terms from the newer samples, so an error remains however long it adapts.
   EXPECT_GT(largestError(tooShort.joined(frames), id.ref, out.size() - kFrame), 0.05f);
}

TEST(NLMS, ResetStartsAgainFromZeroWeights) {
   const Identification id = identification(4, 42);
   ToolboxRig rig("NLMS", nlmsParameters(4, 0.05f, 0.01f, 1.0f),
               {{"INPUT", framed(id.input, kFrame)}, {"REF", framed(id.ref, kFrame)}});
   const std::vector<float> first = rig.joined(3);
   rig.node().reset();
   // The comparison is exact, so weights or a power estimate kept across the reset would show.
   EXPECT_EQ(rig.joined(3), first);
}

// A long silence on INPUT while REF goes on: the power estimate must not
// reach 0, or the step becomes infinite and the weights NaN for good.
TEST(NLMS, RecoversFromALongSilence) {
   // With BETA 0.5 each silent sample halves the power estimate. About 150 halvings take a value
   // of 1 below the smallest float, and 40 * 64 = 2560 silent samples go far past that, so only a
   // floor keeps it above 0.
   const int silent = 40, frames = 120;
   const Identification id = identification(frames, 43);
   std::vector<float> input = id.input;
   std::fill(input.begin(), input.begin() + silent * kFrame, 0.0f);
   ToolboxRig rig("NLMS", nlmsParameters(4, 0.05f, 0.5f, 1.0f),
               {{"INPUT", framed(input, kFrame)}, {"REF", framed(id.ref, kFrame)}});
   const std::vector<float> out = rig.joined(frames);
   for (int i = 0; i < silent * kFrame; ++i) ASSERT_EQ(out[i], 0.0f) << i;
   // Needs its own check: std::max in largestError keeps the old value when compared with NaN, so
   // a NaN would not raise the error there.
   for (float v : out) ASSERT_TRUE(std::isfinite(v));
   EXPECT_LT(largestError(out, id.ref, out.size() - kFrame), 1e-3f);
}

TEST(NLMS, RefusesFramesItCannotFilter) {
   const std::vector<ObjectRef> four{floats({1, 2, 3, 4})};
   // The limit is the frame length plus 1: 6 taps exceed 4 + 1, and 4 taps exceed 2 + 1 for the
   // short first frame of the last case, though its second frame would do.
   const struct {
      int taps;
      std::vector<ObjectRef> input, ref;
      std::string message;
   } cases[] = {
       {2, four, {floats({1, 2, 3})}, "REF frame shorter than the INPUT frame"},
       {6, four, four, "FILTER_LENGTH longer than the INPUT frame plus 1"},
       {4, {floats({1, 2}), floats({1, 2, 3, 4})}, {floats({1, 2, 3, 4})},
        "FILTER_LENGTH longer than the INPUT frame plus 1"},
   };
   for (const auto &c : cases) {
      expectRefused(
          [&] {
             // The rig is built inside the call, so a refusal counts whether it comes from
             // building the node or from computing a frame.
             ToolboxRig rig("NLMS", nlmsParameters(c.taps, 0.1f, 0.1f, 1.0f), {{"INPUT", c.input}, {"REF", c.ref}});
             rig.joined(static_cast<int>(c.input.size()));
          },
          c.message);
   }
}
