/*
 * Tests the nodes that make their own signal or label: key tones, noise and segment labels. The
 * tones are compared with a Python reference sample by sample, the noise only by its statistics,
 * since its samples are random. Labels are read from text records as frames are asked for, so
 * those tests depend on the frame number and on records that follow each other without a break.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "Stream.h"
#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

// Takes a list of any length, so that keys with too few indices can be built too. The returned
// reference holds the new vector.
ObjectRef key(std::vector<int> indices) {
   auto *v = Vector<int>::alloc(indices.size());
   std::copy(indices.begin(), indices.end(), v->begin());
   return ObjectRef(v);
}

// The gain of 0.5 and the rate of 8000 are repeated as text in the call of the Python reference
// and have to agree with it.
ParameterSet dtmfParameters(int length) {
   return parameters({{"GAIN", floatObject(0.5f)}, {"LENGTH", intObject(length)}, {"SAMPLING", intObject(8000)}});
}

// Reading uses up a stream, so each rig needs one of its own.
ObjectRef labelText(const std::string &text) { return ObjectRef(new IStream(new std::istringstream(text), true)); }

std::string labelOf(ToolboxRig &rig, int count) { return object_cast<String>(rig.out(count)); }

}  // namespace

// Keys held over frames continue their tone; a changed index restarts both
// phases. Frames of 100 samples, so phases wrap inside frames.
TEST(DTMF, MatchesNumpySinesAcrossFrames) {
   // Three equal keys test that the tone goes on. Then the row changes alone, later the column
   // alone, and at last both.
   const std::vector<std::pair<int, int>> keys{{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 3}, {3, 2}, {3, 2}};
   std::string keyText;
   std::vector<ObjectRef> input;
   for (const auto &[row, column] : keys) {
      // Builds the key list for the reference in the form 0:0,0:0,1:0, in the same order as the
      // node's inputs.
      keyText += (keyText.empty() ? "" : ",") + std::to_string(row) + ":" + std::to_string(column);
      input.push_back(key({row, column}));
   }
   const std::vector<double> want = pythonReference("dtmf", {"100", "8000", "0.5", keyText}, {});
   ToolboxRig rig("DTMF", dtmfParameters(100), {{"INPUT", input}});
   const std::vector<float> got = rig.joined(static_cast<int>(keys.size()));
   ASSERT_EQ(got.size(), want.size());
   // Both sines start at phase 0, so the first sample is exactly 0.
   EXPECT_EQ(got[0], 0.0f);
   for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5) << "at " << i;
}

TEST(DTMF, RefusesKeysOutsideTheTable) {
   const std::pair<ObjectRef, std::string> cases[] = {
       {key({4, 0}), "Key index outside 0 to 3"},  {key({0, 4}), "Key index outside 0 to 3"},
       {key({-1, 2}), "Key index outside 0 to 3"}, {key({2, -7}), "Key index outside 0 to 3"},
       {key({1}), "The key needs a row and a column index"}, {key({}), "The key needs a row and a column index"},
   };
   // Both indices run from 0 to 3, so 4 is the first one outside. A key is examined when its frame
   // is computed, hence the call of out.
   for (const auto &[k, message] : cases) {
      expectRefused(
          [&] {
             ToolboxRig rig("DTMF", dtmfParameters(16), {{"INPUT", {k}}});
             rig.out(0);
          },
          message);
   }
}

TEST(Noise, DrawsUniformAndGaussianSamples) {
   // A uniform distribution with deviation s reaches from -s*sqrt(3) to s*sqrt(3): 1.7320508 for 1
   // and 0.8660254 for 0.5. The other cases have a loose bound of ten deviations. The first case
   // sets neither SD nor TYPE and is held to a deviation of 1.
   const struct {
      ParameterSet params;
      float sd, bound;
   } cases[] = {
       {parameters({{"LENGTH", intObject(4000)}}), 1.0f, 10.0f},
       {parameters({{"LENGTH", intObject(4000)}, {"SD", floatObject(3.0f)}, {"TYPE", textObject("GAUSS")}}), 3.0f,
        30.0f},
       {parameters({{"LENGTH", intObject(4000)}, {"TYPE", textObject("UNIFORM")}}), 1.0f, 1.7320508f},
       {parameters({{"LENGTH", intObject(4000)}, {"SD", floatObject(0.5f)}, {"TYPE", textObject("UNIFORM")}}), 0.5f,
        0.8660254f},
   };
   for (const auto &c : cases) {
      ToolboxRig rig("Noise", c.params);
      // Five frames give 20000 samples. The mean then strays by about sd/sqrt(20000) = 0.007 sd,
      // so the limit of 0.05 sd below leaves a wide margin for chance.
      const std::vector<float> x = rig.joined(5);
      const double mean = std::accumulate(x.begin(), x.end(), 0.0) / x.size();
      double square = 0.0;
      for (float v : x) {
         square += (v - mean) * (v - mean);
         ASSERT_LE(std::abs(v), c.bound);
      }
      EXPECT_NEAR(mean, 0.0, 0.05 * c.sd);
      EXPECT_NEAR(std::sqrt(square / x.size()), c.sd, 0.03 * c.sd);
      // Successive frames have to be new draws, not one buffer handed out again.
      const std::vector<float> next = rig.frame(5);
      EXPECT_NE(next, rig.frame(6));
   }
}

// TRIANGLE has no generator: refused when the node is built, like any other
// unknown name (the comparison is exact).
TEST(Noise, RefusesUnknownTypesWhenBuilt) {
   for (const char *type : {"TRIANGLE", "uniform", "GAUSSIAN", ""}) {
      expectRefused([&] { ToolboxRig rig("Noise", parameters({{"LENGTH", intObject(8)}, {"TYPE", textObject(type)}})); },
                    "Unknown function type");
   }
}

TEST(FrameLabel, GivesEachFrameTheLabelOfItsSegment) {
   ToolboxRig rig("FrameLabel", parameters({{"FRAME_ADVANCE", intObject(160)}}),
               {{"INPUT", {labelText("0 199 a\n200 999 b\n1000 1300 c\n")}}});
   // Frame c stands at sample 160c, and the ends of a segment belong to it. Frames 0 and 1 are at
   // 0 and 160, within 0 to 199; frame 2 is at 320, in the segment that starts at 200.
   EXPECT_EQ(labelOf(rig, 0), "a");
   EXPECT_EQ(labelOf(rig, 1), "a");
   EXPECT_EQ(labelOf(rig, 2), "b");
   // Frames of one segment share one label object, so the pointers are compared and not the text.
   EXPECT_EQ(rig.out(3).get(), rig.out(2).get());
   // Frame 7 is asked for straight after 3; its sample 1120 lies in 1000 to 1300.
   EXPECT_EQ(labelOf(rig, 7), "c");
}

// A gap, an overlap, a record cut short and the end of the text.
TEST(FrameLabel, RefusesRecordsThatDoNotFollowEachOther) {
   // The last text has no numbers at all, so even its first record can't be read.
   for (const char *text : {"0 99 a\n101 200 b\n", "0 99 a\n90 200 b\n", "0 99 a\n100", "0 99 a\n", "x y z"}) {
      expectRefused(
          [&] {
             ToolboxRig rig("FrameLabel", parameters({{"FRAME_ADVANCE", intObject(100)}}),
                         {{"INPUT", {labelText(text)}}});
             // Frame 1 is at sample 100, just past the first record's end of 99, so the node has
             // to go on to the second record.
             rig.out(1);
          },
          "Start and end label don't fit");
   }
}
