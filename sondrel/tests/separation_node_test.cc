/*
 * Runs the EqualGains, EqualGains3D and SeparGSS nodes in a rig that takes a parameter set and a
 * list of objects by frame for an input, then reads the output of a chosen frame. The checks cover
 * the signals, the slot messages on stderr and the text of refusals. Small helpers build spectra,
 * noise and source lists, with sizes that a test can make wrong on purpose. The last test hands a
 * whole document to a Python script and reads its report.
 */
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <string>
#include <vector>

#include "Map.h"
#include "SourceInfo.h"
#include "array_frames.h"
#include "nvtest.h"
#include "plugin.h"
#include "python_reference.h"

namespace NV {
namespace {

using namespace NV::test;

ParameterSet gainParameters(std::vector<float> gains, int channels) {
   return parameters({{"GAINS", floats(gains)}, {"NB_CHANNELS", intObject(channels)}});
}

TEST(EqualGainsNode, ScalesEachChannelAndRefusesMissingGains) {
   for (const char *type : {"EqualGains", "EqualGains3D"}) {
      SCOPED_TRACE(type);
      ToolboxRig rig(type, gainParameters({1, 2}, 2), {{"INPUT", {floats({1, 1, 1, 1, 1})}}});
      // Samples are interleaved, so the gain follows the index modulo 2; the fifth sample begins
      // an unfinished pair and still gets the first gain.
      EXPECT_EQ(rig.frame(0), (std::vector<float>{1, 2, 1, 2, 1}));
      ToolboxRig extra(type, gainParameters({3, 1, 2}, 2), {{"INPUT", {floats({1, 1, 1, 1})}}});
      // The third gain has no channel and is left unused.
      EXPECT_EQ(extra.frame(0), (std::vector<float>{3, 1, 3, 1}));
      expectRefused([&] { ToolboxRig r(type, gainParameters({1}, 2)); }, "GAINS holds 1 values, fewer than NB_CHANNELS (2)");
      // One gain would be enough for no channels, so this refusal comes from the channel count
      // itself.
      expectRefused([&] { ToolboxRig r(type, gainParameters({1}, 0)); }, "NB_CHANNELS is 0, below 1");
   }
}

constexpr int kSepLength = 512;
// A real frame of 512 samples has 257 distinct bins, from 0 to half the sampling rate, both
// included.
constexpr int kSepBins = kSepLength / 2 + 1;

ParameterSet separationParameters(int locDelay, int length = kSepLength) {
   return parameters({{"LENGTH", intObject(length)},
                      {"SPEED_OF_SOUND", floatObject(343.0f)},
                      {"SAMPLING_RATE", intObject(16000)},
                      {"LOC_DELAY", intObject(locDelay)},
                      {"REVERB_LEVEL", floatObject(0.2f)},
                      {"REVERB_DECAY", floatObject(0.4f)}});
}

// Spectra of random bins, channels x bins, and flat noise of noiseBins.
ObjectRef spectraList(unsigned seed, int channels = 8, int bins = kSepBins) {
   std::mt19937 rng(seed);
   std::normal_distribution<float> g(0.0f, 1000.0f);
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (int m = 0; m < channels; m++) {
      std::vector<std::complex<float>> x(static_cast<std::size_t>(bins));
      for (auto &v : x) v = {g(rng), g(rng)};
      list->push_back(complexes(x));
   }
   return list;
}

ObjectRef noiseList(int channels = 8, int bins = kSepBins) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (int m = 0; m < channels; m++) list->push_back(floats(std::vector<float>(static_cast<std::size_t>(bins), 50.0f)));
   return list;
}

ObjectRef sourceList(std::initializer_list<int> ids) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (int id : ids) {
      auto *r = new SourceInfo;
      // A step of 0.7 rad per id puts ids that follow each other about 40 degrees apart on the
      // horizontal circle.
      r->x = std::cos(0.7f * id), r->y = std::sin(0.7f * id), r->source_id = id;
      list->push_back(ObjectRef(r));
   }
   return list;
}

std::vector<int> idsOf(const ObjectRef &out, std::size_t samples = kSepLength / 2) {
   std::vector<int> ids;
   // Ids come out in the map's key order, not in slot or list order. A wrong signal length is
   // reported but the walk goes on, since EXPECT does not return.
   for (const auto &[id, signal] : object_cast<Map<int, ObjectRef>>(out)) {
      EXPECT_EQ(object_cast<Vector<float>>(signal).size(), samples);
      ids.push_back(id);
   }
   return ids;
}

TEST(SeparGSSNode, WaitsLocDelayFramesThenSeparatesTheOldSpectra) {
   // Only frame 0's spectra are readable: frame 10 must take them.
   std::vector<ObjectRef> spectra{spectraList(1)};
   // Frames 1 to 11 share one list of 100-bin spectra, which the node refuses when it separates
   // them.
   spectra.resize(12, spectraList(2, 8, 100));
   ToolboxRig rig("SeparGSS", separationParameters(10),
                  {{"INPUT", spectra}, {"NOISE", {noiseList()}}, {"MIC_POS", {cuboid()}}, {"SOURCES", {sourceList({4})}}});
   const std::string said = capturedStderr([&] {
      for (int count = 0; count < 10; count++) EXPECT_TRUE(idsOf(rig.out(count)).empty()) << count;
      EXPECT_EQ(idsOf(rig.out(10)), std::vector<int>{4});
   });
   EXPECT_EQ(said, "Created source 4 with id 0\n");
   // Frame 11 takes the spectra of frame 11 - 10 = 1, the first of the short ones, so the refusal
   // shows that the delay still holds after the first separated frame.
   expectRefused([&] { rig.out(11); }, "INPUT's spectra have 100 bins, not 257");
}

TEST(SeparGSSNode, OneSignalPerTrackedSource) {
   ToolboxRig rig("SeparGSS", separationParameters(0),
                  {{"INPUT", {spectraList(1), spectraList(2), spectraList(3), spectraList(4)}},
                   {"NOISE", {noiseList()}},
                   {"MIC_POS", {cuboid()}},
                   {"SOURCES", {sourceList({}), sourceList({5, 6, 7}), sourceList({6, 7}), sourceList({7, 6, 5})}}});
   // With no source listed the map is empty and no slot opens, so nothing is printed.
   std::string said = capturedStderr([&] { EXPECT_TRUE(idsOf(rig.out(0)).empty()); });
   EXPECT_EQ(said, "");
   said = capturedStderr([&] {
      EXPECT_EQ(idsOf(rig.out(1)), (std::vector<int>{5, 6, 7}));
      EXPECT_EQ(idsOf(rig.out(2)), (std::vector<int>{6, 7}));
      EXPECT_EQ(idsOf(rig.out(3)), (std::vector<int>{5, 6, 7}));
   });
   // The number after "with id" is the slot. When 5 leaves slot 0, 6 and 7 move down to slots 0
   // and 1, so 5 comes back in slot 2. The order 7, 6, 5 of the last list does not disturb the
   // sources already held.
   EXPECT_EQ(said,
             "Created source 5 with id 0\nCreated source 6 with id 1\nCreated source 7 with id 2\n"
             "removing source 0 (id 5)\nCreated source 5 with id 2\n");
}

TEST(SeparGSSNode, RefusesWhatItsTablesCannotHold) {
   struct Case {
      const char *name;
      ParameterSet params;
      ObjectRef spectra, noise, mics;
      std::string message;
   };
   // The lower limit and the bin counts agree: 338 / 2 + 1 = 170, the number of noise bins asked
   // for, while 256 / 2 + 1 is only 129. In the two LENGTH rows the 257-bin spectra do not fit
   // either, so the expected message needs the length to be checked first.
   const Case cases[] = {
       {"long frames", separationParameters(0, 1025), spectraList(1), noiseList(), cuboid(),
        "LENGTH is 1025, outside 338 to 1024"},
       {"too few bins", separationParameters(0, 256), spectraList(1), noiseList(), cuboid(),
        "LENGTH is 256, outside 338 to 1024"},
       {"nine channels", separationParameters(0), spectraList(1, 9), noiseList(9), cuboid(),
        "INPUT holds 9 channels, not 1 to 8"},
       {"short noise list", separationParameters(0), spectraList(1), noiseList(7), cuboid(),
        "NOISE holds 7 channels, fewer than INPUT's 8"},
       {"short noise", separationParameters(0), spectraList(1), noiseList(8, 100), cuboid(),
        "the noise of channel 0 has 100 bins, fewer than 170"},
       {"short spectrum", separationParameters(0), spectraList(1, 1, 100), noiseList(), cuboid(),
        "INPUT's spectra have 100 bins, not 257"},
       {"seven microphones", separationParameters(0), spectraList(1), noiseList(), cuboid(7),
        "MIC_POS must have 8 rows of x, y, z, not 7 by 3"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      expectRefused(
          [&] {
             // The rig is built inside the refused call, so it does not matter whether the
             // constructor or the first frame throws.
             ToolboxRig rig("SeparGSS", c.params,
                            {{"INPUT", {c.spectra}}, {"NOISE", {c.noise}}, {"MIC_POS", {c.mics}}, {"SOURCES", {sourceList({1})}}});
             // Holds back the slot messages that a frame may print before it is refused.
             capturedStderr([&] { rig.out(0); });
          },
          c.message);
   }
}

// The example separation document under the built runner, on two simulated
// talkers 90 degrees apart, with a WAV recorder after SeparGSS: each talker's
// file beats microphone 0's signal-to-interference ratio by at least 6 dB.
// separate_check.py says how it measures.
TEST(SeparGSSDocument, EachTalkerGainsSixDecibelsOverOneMicrophone) {
   const TempDir scratch;
   // Adjacent literals are joined at compile time, so the build has to define the three upper-case
   // names as string literals.
   const std::string report = pythonOutput(
       "separate_check.py", "document " QTVANE_PATH " " NORVANE_TOOLBOX_ROOT " " NORVANE_EXAMPLES_DIR " " + scratch / "run");
   EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
   // An empty report would pass the check above, so one result for each talker has to be there
   // too.
   EXPECT_EQ(occurrences(report, "separated"), 2) << report;
   std::cout << report;
}

}  // namespace
}  // namespace NV
