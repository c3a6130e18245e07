/*
 * Runs the LocalizeBeam node in a one-node rig, on synthetic eight-channel frames and a microphone
 * array, and checks its OUTPUT, FRAMES, NOISE and ATTENTION values. Parameters and frames are
 * built first, the rig pulls them through its INPUT and MIC_POS sources, and source records are
 * read back from their printed text. The node carries state from frame to frame, a noise estimate
 * and a cycle of four frames, so the order of requests matters and earlier outputs stay readable
 * only as far as the lookback reaches. The last test runs a whole document in a separate process
 * and judges the report it prints.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Matrix.h"
#include "nvtest.h"
#include "array_frames.h"
#include "plugin.h"
#include "python_reference.h"

namespace NV {
namespace {

using namespace NV::test;


// The defaults for rate and channels are values the node accepts, so a refusal test can spoil one
// setting and leave the rest valid.
ParameterSet localizerParameters(int length, int rate = 16000, int channels = 8) {
   return parameters({{"NB_CHANNELS", intObject(channels)},
                      {"LENGTH", intObject(length)},
                      {"SPEED_OF_SOUND", floatObject(343.0f)},
                      {"SAMPLING_RATE", intObject(rate)}});
}

// Frames of one white-noise source that channel c hears delays[c] samples
// late, at an int16 scale, every length / 2, as the node takes them.
std::vector<ObjectRef> arrayFrames(int length, int frames, const std::array<int, 8> &delays, float rms = 2000.0f,
                                   unsigned seed = 5) {
   // The hop of length / 2 makes neighbouring frames share half their samples: with length 256,
   // frame 1 starts 128 samples after frame 0.
   std::vector<ObjectRef> out;
   for (const std::vector<float> &f : delayedNoiseFrames(length, length / 2, frames, delays, rms, 0.0f, seed))
      out.push_back(floats(f));
   return out;
}

// x, y, z is a direction of unit length, not a place in metres. The tests expect age 0 and id -1
// in the records they check.
struct Candidate {
   float x, y, z, strength;
   int age, id;
};

// The records of an OUTPUT value, read from their text form.
std::vector<Candidate> candidates(const ObjectRef &output) {
   std::vector<Candidate> found;
   const std::string text = print(output);
   // Searching again from at + 1 steps past the record just read; from at itself the loop would
   // find the same one for ever.
   for (std::size_t at = text.find("<SourceInfo"); at != std::string::npos; at = text.find("<SourceInfo", at + 1)) {
      // Zeroed first, because a record that fails to parse is reported but still appended, with
      // the fields sscanf did not reach left at 0. Spaces and line breaks in the format match any
      // run of white space, so layout changes of that kind do no harm.
      Candidate c{};
      if (std::sscanf(text.c_str() + at, "<SourceInfo \n<x %f %f %f >\n<strength %f >\n<age %d >\n<source_id %d >", &c.x,
                      &c.y, &c.z, &c.strength, &c.age, &c.id) != 6)
         ADD_FAILURE() << text.substr(at, 120);
      found.push_back(c);
   }
   return found;
}

// Keeps the last frames of every output of the rig's node readable.
void keepFrames(OneNodeRig &rig, int frames) {
   // Must come before the frames are computed: a test that goes back to an earlier count needs the
   // lookback in place by then.
   for (int output : {OUTPUT, FRAMES, NOISE, ATTENTION})
      rig.node().request(output, intParameters({{"LOOKBACK", frames}}));
}

// Counts 3, 7 and 11 are the analysis frames, as (count + 1) % 4 is 0 there; the others must give
// an empty OUTPUT.
TEST(LocalizeBeamNode, AnalysesEveryFourthFrame) {
   ToolboxRig rig("LocalizeBeam", localizerParameters(256),
                  {{"INPUT", arrayFrames(256, 12, {0, 3, 6, 2, 5, 1, 4, 7})}, {"MIC_POS", {cuboid()}}});
   for (int count = 0; count < 12; count++) {
      SCOPED_TRACE(count);
      const std::vector<Candidate> found = candidates(rig.out(count, OUTPUT));
      // ATTENTION stays nil even on the analysis frames that do yield four candidates.
      EXPECT_TRUE(rig.out(count, ATTENTION)->isNil());
      if ((count + 1) % 4 != 0) {
         EXPECT_TRUE(found.empty());
         continue;
      }
      ASSERT_EQ(found.size(), 4u);
      for (const Candidate &c : found) {
         EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), 1.0, 1e-4);
         EXPECT_EQ(c.id, -1);
         EXPECT_EQ(c.age, 0);
      }
      // The bounds tighten with rank, so a weak second, third or fourth candidate cannot pass for
      // a sure one. The first has no bound here.
      EXPECT_LE(found[1].strength, 0.3f);
      EXPECT_LE(found[2].strength, 0.16f);
      EXPECT_LE(found[3].strength, 0.03f);
   }
   const auto &spectra = object_cast<Vector<ObjectRef>>(rig.out(11, FRAMES));
   ASSERT_EQ(spectra.size(), 8u);
   // A real frame of 256 samples has 256 / 2 + 1 = 129 distinct frequency bins.
   for (const ObjectRef &s : spectra) EXPECT_EQ(complexesOf(s).size(), 129u);
}

// With no history before frame 0, the noise estimate has to equal the power of that frame's own
// spectrum, bin by bin.
TEST(LocalizeBeamNode, FirstFrameIsItsOwnNoiseEstimate) {
   ToolboxRig rig("LocalizeBeam", localizerParameters(256),
                  {{"INPUT", arrayFrames(256, 2, {0, 0, 0, 0, 0, 0, 0, 0})}, {"MIC_POS", {cuboid()}}});
   const auto &spectra = object_cast<Vector<ObjectRef>>(rig.out(0, FRAMES));
   const auto &noise = object_cast<Vector<ObjectRef>>(rig.out(0, NOISE));
   for (int c = 0; c < 8; c++) {
      const std::vector<std::complex<float>> x = complexesOf(spectra[c]);
      const std::vector<float> n = floatsOf(noise[c]);
      ASSERT_EQ(n.size(), 129u);
      // The two end bins are held at zero in the estimate, so the comparison below runs over bins
      // 1 to 127.
      EXPECT_EQ(x[0], std::complex<float>(0.0f, 0.0f));
      EXPECT_EQ(n[0], 0.0f);
      EXPECT_EQ(n[128], 0.0f);
      for (int k = 1; k < 128; k++) EXPECT_FLOAT_EQ(n[k], std::norm(x[k])) << c << " " << k;
   }
}

TEST(LocalizeBeamNode, SilenceTakesTheQuietPath) {
   std::vector<ObjectRef> input = arrayFrames(256, 6, {0, 1, 2, 3, 4, 5, 6, 7});
   // 8 * 256 = 2048 values, a full frame for eight channels, so it passes the length check and is
   // judged on its energy alone.
   input[1] = floats(std::vector<float>(8 * 256, 0.0f));
   // Energy in the first half only is still too little.
   std::vector<float> half(8 * 256, 0.0f);
   // Fills 1024 of the 2048 values.
   std::fill(half.begin(), half.begin() + 4 * 256, 100.0f);
   input[3] = floats(half);
   ToolboxRig rig("LocalizeBeam", localizerParameters(256), {{"INPUT", input}, {"MIC_POS", {cuboid()}}});
   keepFrames(rig, 8);
   // Computes frame 0 outside the capture, so that the text caught next comes from frame 1 alone.
   rig.out(0, NOISE);
   const std::string said = capturedStderr([&] { rig.out(1, OUTPUT); });
   // The comparison is exact: a second line, or a warning per channel, would fail it.
   EXPECT_EQ(said, "LocalizeBeam: got some zeros\n");
   EXPECT_TRUE(candidates(rig.out(1, OUTPUT)).empty());
   EXPECT_TRUE(rig.out(1, ATTENTION)->isNil());
   const auto &spectra = object_cast<Vector<ObjectRef>>(rig.out(1, FRAMES));
   ASSERT_EQ(spectra.size(), 8u);
   // A quiet frame's spectra are filled with 1 + 0i rather than 0.
   for (const ObjectRef &s : spectra)
      for (std::complex<float> bin : complexesOf(s)) ASSERT_EQ(bin, std::complex<float>(1.0f, 0.0f));
   // The estimate after the silent frame equals the one before it, so silence does not pull the
   // noise level down.
   for (int c = 0; c < 8; c++)
      EXPECT_EQ(floatsOf(object_cast<Vector<ObjectRef>>(rig.out(1, NOISE))[c]),
                floatsOf(object_cast<Vector<ObjectRef>>(rig.out(0, NOISE))[c]));
   // Frame 3 is quiet too, so no analysis there; the quiet frames added
   // nothing, and the next analysis frame still finds sources.
   capturedStderr([&] { EXPECT_TRUE(candidates(rig.out(3, OUTPUT)).empty()); });
   // Count 7 closes the next group of four, so the cycle goes on counting through quiet frames.
   EXPECT_EQ(candidates(rig.out(7, OUTPUT)).size(), 4u);
}

// Asking for count 5 first makes the node work through frames 0 to 5, which the six pulls show.
// Going back to count 3 must then return the stored object, the same pointer twice, with no
// further pull.
TEST(LocalizeBeamNode, FramesAreComputedOnceAndInOrder) {
   ToolboxRig rig("LocalizeBeam", localizerParameters(256),
                  {{"INPUT", arrayFrames(256, 8, {0, 1, 2, 3, 4, 5, 6, 7})}, {"MIC_POS", {cuboid(), nilObject}}});
   keepFrames(rig, 8);
   rig.out(5, NOISE);
   EXPECT_EQ(rig.source("INPUT").pulls(), 6);
   const ObjectRef third = rig.out(3, OUTPUT);
   // Only NOISE was requested so far, yet OUTPUT is there for count 3: one computation fills the
   // outputs together.
   EXPECT_EQ(candidates(third).size(), 4u);
   EXPECT_EQ(rig.out(3, OUTPUT).get(), third.get());
   EXPECT_EQ(rig.source("INPUT").pulls(), 6);
   // The array is read once: the nil that follows never matters.
   rig.out(7, OUTPUT);
   EXPECT_EQ(rig.source("MIC_POS").pulls(), 1);
}

TEST(LocalizeBeamNode, InputLengthIsCountedInWholeFramesPerChannel) {
   std::vector<float> longer = floatsOf(arrayFrames(256, 1, {0, 0, 0, 0, 0, 0, 0, 0})[0]);
   // 2048 + 3 values still hold 256 whole samples for each of 8 channels, and the remainder is
   // ignored.
   longer.insert(longer.end(), {1.0f, 2.0f, 3.0f});
   ToolboxRig accepted("LocalizeBeam", localizerParameters(256), {{"INPUT", {floats(longer)}}, {"MIC_POS", {cuboid()}}});
   EXPECT_EQ(object_cast<Vector<ObjectRef>>(accepted.out(0, NOISE)).size(), 8u);
   // 2047 / 8 is 255 in whole samples, one short of LENGTH, so a single missing value is enough
   // for a refusal.
   longer.resize(8 * 256 - 1);
   ToolboxRig refused("LocalizeBeam", localizerParameters(256), {{"INPUT", {floats(longer)}}, {"MIC_POS", {cuboid()}}});
   expectRefused([&] { refused.out(0); }, "length mismatch");
}

TEST(LocalizeBeamNode, UnusableSettingsAreRefused) {
   // One good frame of length 256 serves all the cases, also those with another LENGTH: their
   // settings must be refused before the frame's size is.
   const ObjectRef frame = arrayFrames(256, 1, std::array<int, 8>{})[0];
   const struct {
      const char *what;
      ParameterSet params;
      ObjectRef micPos;
      ObjectRef input;
      std::string message;  // the node's refusal, or the engine's failure
   } cases[] = {
       {"four channels", localizerParameters(256, 16000, 4), cuboid(), frame, "Node node: NB_CHANNELS must be 8"},
       {"short frames", localizerParameters(128), cuboid(), frame, "Node node: LENGTH is 128, outside 256 to 65536"},
       {"huge frames", localizerParameters(1 << 20), cuboid(), frame, "Node node: LENGTH is 1048576, outside"},
       {"no rate", localizerParameters(256, 0), cuboid(), frame, "Node node: SAMPLING_RATE is 0, outside"},
       {"seven microphones", localizerParameters(256), cuboid(7), frame,
        "Node node: MIC_POS must have 8 rows of x, y, z, not 7 by 3"},
       {"two columns", localizerParameters(256), cuboid(8, 2), frame,
        "Node node: MIC_POS must have 8 rows of x, y, z, not 8 by 2"},
       {"a wide array", localizerParameters(256, 48000), cuboid(8, 3, 2.0f), frame,
        "Node node: the array is too wide for its sampling rate"},
       {"no array", localizerParameters(256), nilObject, frame, "Cast error"},
       {"no samples", localizerParameters(256), cuboid(), nilObject, "Cast error"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      // The rig is built inside the lambda because a refusal may come from the constructor or from
      // the first frame, and either counts.
      const std::string text = thrownText([&] {
         ToolboxRig rig("LocalizeBeam", c.params, {{"INPUT", {c.input}}, {"MIC_POS", {c.micPos}}});
         rig.out(0);
      });
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
   }
   const ParameterSet slow = parameters({{"NB_CHANNELS", intObject(8)},
                                         {"LENGTH", intObject(256)},
                                         {"SPEED_OF_SOUND", floatObject(-1.0f)},
                                         {"SAMPLING_RATE", intObject(16000)}});
   // No frame is requested here, so this refusal has to come from construction itself.
   expectRefused([&] { ToolboxRig rig("LocalizeBeam", slow); }, "SPEED_OF_SOUND must be positive");
}

TEST(LocalizeBeamNode, StrongSourceAfterQuietDrawsAttention) {
   // 120 frames of faint independent noise on every channel teach the
   // noise estimate; then a strong, perfectly coherent source straight
   // ahead along x: microphones at larger x hear it earlier.
   const int length = 1024;
   std::vector<ObjectRef> input;
   for (const std::vector<float> &f : delayedNoiseFrames(length, length / 2, 120, {}, 1e-3f, 5.0f, 1))
      input.push_back(floats(f));
   // The largest delay, 79 samples at 48000 Hz and 343 m/s, is a path of about 0.56 m. These
   // frames take counts 120 to 135, and their seed differs from that of the faint noise.
   const std::vector<ObjectRef> loud = arrayFrames(length, 16, {12, 68, 68, 12, 0, 40, 79, 40}, 3000.0f, 2);
   input.insert(input.end(), loud.begin(), loud.end());
   ToolboxRig rig("LocalizeBeam", localizerParameters(length, 48000), {{"INPUT", input}, {"MIC_POS", {cuboid()}}});
   int looked = 0;
   // Visits the analysis frames within the loud part: 123, 127, 131 and 135. Counts only rise, so
   // no lookback is needed.
   for (int count = 123; count < 136; count += 4) {
      const ObjectRef attention = rig.out(count, ATTENTION);
      const std::vector<Candidate> found = candidates(rig.out(count, OUTPUT));
      ASSERT_EQ(found.size(), 4u);
      // A nil is allowed on some of these frames; the count checked after the loop keeps the test
      // from passing when all are nil.
      if (attention->isNil()) continue;
      looked++;
      const std::vector<float> angles = floatsOf(attention);
      ASSERT_EQ(angles.size(), 2u);
      // asin(z) gives the elevation because the direction has unit length. ATTENTION holds 180
      // minus the azimuth and -10 times the elevation: azimuth 10 and elevation 5 degrees give 170
      // and -50.
      const double az = std::atan2(found[0].y, found[0].x) * 180.0 / M_PI;
      const double el = std::asin(found[0].z) * 180.0 / M_PI;
      EXPECT_NEAR(angles[0], 180.0 - az, 1e-3);
      EXPECT_NEAR(angles[1], -10.0 * el, 1e-3);
      EXPECT_NEAR(az, 0.0, 10.0);
   }
   EXPECT_GT(looked, 0);
}

// The example document under the built runner, on simulated recordings of
// the array: twelve directions on both sides of the azimuth seam and at high
// and low elevations, then silence. localize_check.py says what it checks.
TEST(LocalizeBeamDocument, FirstCandidatePointsAtTheSimulatedSource) {
   const TempDir scratch;
   // The adjacent literals and path macros join into one string at compile time, and / binds
   // tighter than +, so the scratch path is complete before it is appended.
   const std::string report = pythonOutput(
       "localize_check.py", QTVANE_PATH " " NORVANE_TOOLBOX_ROOT " " NORVANE_EXAMPLES_DIR "/localize.n " + scratch / "runs");
   EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
   // Twelve matches, one for each direction, are required as well, since an empty report would
   // also contain no FAILED.
   EXPECT_EQ(occurrences(report, "analysis frames within 5 degrees"), 12) << report;
}

}  // namespace
}  // namespace NV
