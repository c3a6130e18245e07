/*
 * Runs the tracking, decision, steering and localising nodes one at a time on small hand-made
 * inputs, then whole example documents through a Python script. Helpers pack SourceInfo records
 * and matrices into the objects a node reads and unpack what it returns. A ToolboxRig feeds them
 * to the node, and the tests ask it for outputs by frame count. Several tests compare object
 * pointers, not just contents, because sharing or passing on the same object is part of what they
 * expect.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Matrix.h"
#include "SourceInfo.h"
#include "array_frames.h"
#include "nvtest.h"
#include "plugin.h"
#include "python_reference.h"

namespace NV {
namespace {

using namespace NV::test;

// Makes one input frame from rows of x, y, z and strength; the other SourceInfo fields keep their
// initial values. Empty braces give an empty list, which stands for a frame without candidates.
ObjectRef candidates(std::initializer_list<std::array<float, 4>> records) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (const auto &[x, y, z, strength] : records) {
      auto *r = new SourceInfo;
      r->x = x, r->y = y, r->z = z, r->strength = strength;
      list->push_back(ObjectRef(r));
   }
   return list;
}

// The pointers are borrowed: they hold only while something still refers to the elements. The cast
// requires a list of SourceInfo.
const std::vector<SourceInfo *> records(const ObjectRef &list) {
   std::vector<SourceInfo *> out;
   for (const ObjectRef &r : object_cast<Vector<ObjectRef>>(list)) out.push_back(&object_cast<SourceInfo>(r));
   return out;
}

ParameterSet lookAhead(int frames) { return parameters({{"LOOKAHEAD", intObject(frames)}}); }

TEST(SourceTrackNode, ReadsItsInputEightyFramesAhead) {
   // All 80 entries are references to one empty list. They fill indices 0 to 79, so the first real
   // candidate sits at index 80, where frame 0 must look with the default parameters.
   std::vector<ObjectRef> input(80, candidates({}));
   input.push_back(candidates({{0.0f, 1.0f, 0.0f, 1.0f}}));
   // The second candidate, of strength 0.01, must not become a source of its own: one tracked
   // record is expected.
   input.push_back(candidates({{0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.01f}}));
   input.push_back(candidates({}));
   ToolboxRig rig("SourceTrack", ParameterSet(), {{"INPUT", input}});
   // Frame 0 starts filter 0 (E = 1), frame 1 confirms it.
   const ObjectRef first = rig.out(0);
   // A source that has been started but not confirmed is not given out yet.
   EXPECT_TRUE(records(first).empty());
   testing::internal::CaptureStdout();
   const ObjectRef second = rig.out(1);
   const std::string printed = testing::internal::GetCapturedStdout();
   const std::vector<SourceInfo *> tracked = records(second);
   // An ASSERT, since the checks below index the first record.
   ASSERT_EQ(tracked.size(), 1u);
   EXPECT_EQ(tracked[0]->source_id, 0);
   EXPECT_EQ(tracked[0]->age, 0);
   EXPECT_NEAR(tracked[0]->y, 1.0f, 0.05f);
   EXPECT_GT(tracked[0]->strength, 0.9f);
   std::istringstream line(printed);
   int frame, id, since, strong;
   float x, y, z, v0, v1, v2, active;
   // Reads the eleven fields in the order they are printed; a missing or malformed field fails
   // here with the whole line shown.
   ASSERT_TRUE(line >> frame >> id >> x >> y >> z >> v0 >> v1 >> v2 >> since >> strong >> active) << printed;
   EXPECT_EQ(frame, 1);
   EXPECT_EQ(id, 0);
   // The number has been through text, so it is compared with a tolerance.
   EXPECT_NEAR(y, tracked[0]->y, 1e-5);
   EXPECT_EQ(v0 + v1 + v2, 0.0f);
   EXPECT_NEAR(active, tracked[0]->strength, 1e-5);
   // No candidates: the same output object again, and no line.
   testing::internal::CaptureStdout();
   // Frame 2 reads index 82, the empty list.
   EXPECT_EQ(rig.out(2).get(), second.get());
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
   // Destroying the node reports the confirmed source's summary.
}

TEST(SourceTrackNode, FramesWithoutCandidatesShareOneEmptyOutput) {
   ToolboxRig rig("SourceTrack", lookAhead(0), {{"INPUT", {candidates({})}}});
   const ObjectRef first = rig.out(0);
   const ObjectRef second = rig.out(1);
   // Pointer equality: two equal but separate empty lists would fail.
   EXPECT_EQ(first.get(), second.get());
   EXPECT_TRUE(records(second).empty());
}

TEST(SourceTrackNode, RefusesOtherElementsAndNegativeLookAhead) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   list->push_back(textObject("not a source"));
   ToolboxRig rig("SourceTrack", lookAhead(0), {{"INPUT", {list}}});
   // The wrong element is refused when a frame is computed, whereas the negative look-ahead below
   // is refused while the rig is being built.
   EXPECT_NE(thrownText([&] { rig.out(0); }).find("Cast error"), std::string::npos);
   expectRefused([] { ToolboxRig bad("SourceTrack", lookAhead(-1), {{"INPUT", {candidates({})}}}); },
                 "LOOKAHEAD is -1, outside 0 to");
}

TEST(SourceTrack3DNode, TracksPositionsSilently) {
   std::vector<ObjectRef> input;
   // The position is about 1.16 from the origin, so it is not a unit vector. Scaled to length 1 it
   // would be near (0.43, 0.26, -0.86), and the x and z checks below would fail.
   for (int k = 0; k < 20; k++) input.push_back(candidates({{0.5f, 0.3f, -1.0f, 1.0f}}));
   ToolboxRig rig("SourceTrack3D", lookAhead(0), {{"INPUT", input}});
   testing::internal::CaptureStdout();
   // Stops one short of the last frame, which is asked for after the capture has ended.
   for (int k = 0; k < 19; k++) rig.out(k);
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
   const std::vector<SourceInfo *> tracked = records(rig.out(19));
   ASSERT_EQ(tracked.size(), 1u);
   EXPECT_EQ(tracked[0]->source_id, 0);
   EXPECT_NEAR(tracked[0]->x, 0.5f, 0.05f);
   EXPECT_NEAR(tracked[0]->z, -1.0f, 0.05f);
}

TEST(TrackingDecision3DNode, PassesTheFirstElementItself) {
   const ObjectRef three = candidates({{1, 0, 0, 0.5f}, {0, 1, 0, 0.2f}, {0, 0, 1, 0.1f}});
   RCPtr<Vector<ObjectRef>> odd(Vector<ObjectRef>::alloc(0));
   odd->push_back(textObject("anything"));
   ToolboxRig rig("TrackingDecision3D", ParameterSet(), {{"INPUT", {candidates({}), three, odd}}});
   // An empty list has no first element and gives nil.
   EXPECT_TRUE(rig.out(0)->isNil());
   EXPECT_EQ(rig.out(1).get(), object_cast<Vector<ObjectRef>>(three)[0].get());
   // A text passes too, so the node does not require its elements to be sources.
   EXPECT_EQ(object_cast<String>(rig.out(2)), "anything");
}

// The column count is given apart from the rows so that an empty array still has a width: no rows
// make a 0 by 3 matrix. A row needs at least cols values.
ObjectRef micRows(std::vector<std::vector<float>> rows, int cols = 3) {
   auto *m = new Matrix<float>(static_cast<int>(rows.size()), cols);
   for (std::size_t r = 0; r < rows.size(); r++)
      for (int c = 0; c < cols; c++) (*m)(r, c) = rows[r][c];
   return ObjectRef(m);
}

ObjectRef source(float x, float y, float z) {
   auto *r = new SourceInfo;
   r->x = x, r->y = y, r->z = z;
   return ObjectRef(r);
}

// Output numbers for rig.out, so their order matters.
enum SteeringOutput { DELAYS, TEXT };

TEST(SteeringVector3DNode, GivesDelaysAsNumbersAndText) {
   ToolboxRig rig("SteeringVector3D", ParameterSet(),
                  {{"INPUT", {source(1, 0, 0), nilObject, source(0, 0, 0)}},
                   {"MIC_POS", {micRows({{0, 0, 0}, {30, 0, 0}}), micRows({{0, 0, 0}}), micRows({})}}});
   const std::vector<float> delays = floatsOf(rig.out(0, DELAYS));
   ASSERT_EQ(delays.size(), 2u);
   EXPECT_EQ(delays[0], 0.0f);
   // The second microphone is 30 along x, the direction of the source, and gives 41.7, or 1.39 per
   // unit; the one at the origin gives 0.
   EXPECT_NEAR(delays[1], 41.7f, 1e-4);
   // Delays 0 and 41.7 appear as 80 and 121, which fits an offset of 80 with the fraction dropped;
   // rounding would give 122.
   EXPECT_EQ(object_cast<String>(rig.out(0, TEXT)), "begin 80 121 end\n");
   // Nil in, nil out on both outputs, whichever is asked first.
   EXPECT_TRUE(rig.out(1, TEXT)->isNil());
   EXPECT_TRUE(rig.out(1, DELAYS)->isNil());
   // No microphones give an empty vector and a text with just its two end words, not nil.
   EXPECT_TRUE(floatsOf(rig.out(2, DELAYS)).empty());
   EXPECT_EQ(object_cast<String>(rig.out(2, TEXT)), "begin end\n");
}

TEST(SteeringVector3DNode, RefusesListsAndNarrowArrays) {
   ToolboxRig lists("SteeringVector3D", ParameterSet(),
                    {{"INPUT", {candidates({{1, 0, 0, 1}})}}, {"MIC_POS", {micRows({{0, 0, 0}})}}});
   // The input must be a single source; a list holding one is refused.
   EXPECT_NE(thrownText([&] { lists.out(0); }).find("Cast error"), std::string::npos);
   ToolboxRig narrow("SteeringVector3D", ParameterSet(),
                     {{"INPUT", {source(1, 0, 0)}}, {"MIC_POS", {micRows({{0, 0}}, 2)}}});
   expectRefused([&] { narrow.out(0); }, "MIC_POS must have columns x, y, z, not 2");
}


// The 8 channels and length of 256 must agree with the frames and microphone rows the test below
// supplies.
ParameterSet localizerParameters() {
   return parameters({{"NB_CHANNELS", intObject(8)},
                      {"LENGTH", intObject(256)},
                      {"SPEED_OF_SOUND", floatObject(343.0f)},
                      {"SAMPLING_RATE", intObject(16000)}});
}

ObjectRef cubeRows() {
   std::vector<std::vector<float>> rows;
   for (const Point &m : cubeArray()) rows.push_back({m.x, m.y, m.z});
   return micRows(rows);
}

TEST(Localize3DNode, PlacesTwoSourcesEveryFourthFrameQuietly) {
   std::vector<ObjectRef> input;
   for (const std::vector<float> &f : delayedNoiseFrames(256, 128, 8, {0, 3, 6, 2, 5, 1, 4, 7}, 2000.0f, 0.0f, 5))
      input.push_back(floats(f));
   // Silences frame 1 across its 8 * 256 samples; sources are still expected at counts 3 and 7.
   input[1] = floats(std::vector<float>(8 * 256, 0.0f));
   ToolboxRig rig("Localize3D", localizerParameters(), {{"INPUT", input}, {"MIC_POS", {cubeRows()}}});
   // Asks for a look-back of 8 before anything is computed, because count 7 is computed first and
   // counts 0 to 7 are read afterwards.
   for (int output : {OUTPUT, FRAMES, NOISE, ATTENTION}) rig.node().request(output, intParameters({{"LOOKBACK", 8}}));
   EXPECT_EQ(capturedStderr([&] { rig.out(7); }), "");
   for (int count = 0; count < 8; count++) {
      EXPECT_TRUE(rig.out(count, ATTENTION)->isNil());
      const std::vector<SourceInfo *> found = records(rig.out(count));
      // The last of each group of four frames carries the result; the others give an empty list,
      // not nil.
      if (count == 3 || count == 7) {
         ASSERT_EQ(found.size(), 2u) << count;
         const float range = std::sqrt(found[0]->x * found[0]->x + found[0]->y * found[0]->y + found[0]->z * found[0]->z);
         EXPECT_GE(range, 0.29f);
         EXPECT_LE(range, 3.01f);
         EXPECT_LE(found[0]->z, 0.0f);
         EXPECT_LE(found[1]->strength, 0.3f);
      } else {
         EXPECT_TRUE(found.empty()) << count;
      }
   }
}

// The example tracking document under the built runner, on simulated
// recordings: a moving talker, two talkers, silence between two talkers, and
// a talker placed and tracked in space. track_check.py says what it checks.
// Each scenario is a test of its own, so that they run side by side.
struct TrackScenario {
   // Serves both as the script's argument and as the test's name suffix, so it must keep to
   // characters gtest allows in names.
   const char *name;
   // Newlines expected in the script's report.
   int reportLines;
};

// gtest finds this by argument lookup, so it must stay in the struct's namespace; otherwise
// failures show the raw bytes.
void PrintTo(const TrackScenario &scenario, std::ostream *out) { *out << scenario.name; }

class SourceTrackDocument : public ::testing::TestWithParam<TrackScenario> {};

TEST_P(SourceTrackDocument, TalkersKeepTheirIds) {
   // A directory for each test, so that scenarios running at the same time do not share files.
   const TempDir scratch;
   const std::string report = pythonOutput("track_check.py", QTVANE_PATH " " NORVANE_TOOLBOX_ROOT " " NORVANE_EXAMPLES_DIR
                                                             " " + scratch / "runs" + " " + GetParam().name);
   EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
   // Catches a script that stops early without printing FAILED, which the check above would let
   // pass.
   EXPECT_EQ(occurrences(report, "\n"), GetParam().reportLines) << report;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SourceTrackDocument,
                         ::testing::Values(TrackScenario{"moving", 1}, TrackScenario{"two", 1},
                                           TrackScenario{"silence", 1}, TrackScenario{"space", 2}),
                         [](const ::testing::TestParamInfo<TrackScenario> &info) { return info.param.name; });

}  // namespace
}  // namespace NV
