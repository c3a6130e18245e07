#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "node_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

using Frame = std::vector<float>;


// Samples 0, 1, 2, ... so that a frame shows which stream indices it holds.
std::vector<float> counting(int n) {
   std::vector<float> s(static_cast<std::size_t>(n));
   for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<float>(i);
   return s;
}

// Stream samples first .. first + n - 1 of a counting stream, 0 where the
// index lies before the stream.
Frame indices(int first, int n) {
   Frame f;
   for (int i = first; i < first + n; ++i) f.push_back(i < 0 ? 0.0f : static_cast<float>(i));
   return f;
}

// A counting stream cut into frames of the given lengths, in turn.
std::vector<ObjectRef> countingFrames(const std::vector<int> &lengths, int frames) {
   std::vector<ObjectRef> out;
   for (int k = 0, at = 0; k < frames; ++k) {
      const int n = lengths[static_cast<std::size_t>(k) % lengths.size()];
      out.push_back(floats(indices(at, n)));
      at += n;
   }
   return out;
}

}  // namespace

TEST(Overlap, TakesHalfTheMissingSamplesFromEachNeighbour) {
   const struct { int length, n, fromPrevious; } cases[] = {{8, 4, 2}, {7, 4, 1}, {4, 4, 0}, {9, 3, 3}};
   for (const auto &c : cases) {
      SCOPED_TRACE(c.length);
      ToolboxRig rig("Overlap", intParameters({{"OUTPUTLENGTH", c.length}}), {{"INPUT", framed(counting(60), c.n)}});
      poisonPool(static_cast<std::size_t>(c.length));
      // Frame 0 has zeros where the previous frame would be.
      for (int k = 0; k < 5; ++k) EXPECT_EQ(rig.frame(k), indices(k * c.n - c.fromPrevious, c.length)) << k;
   }
}

TEST(OverlapAndAdd, AddsTheNeighboursOverlapOntoTheMiddle) {
   // Frames of 8 every 4 samples: both overlapping quarters double.
   std::vector<ObjectRef> hopped;
   for (int k = 0; k < 8; ++k) hopped.push_back(floats(indices(4 * k, 8)));
   ToolboxRig rig("OverlapAndAdd", {}, {{"INPUT", hopped}});
   EXPECT_EQ(rig.frame(0), (Frame{2, 3, 2 * 4, 2 * 5}));
   for (int k = 1; k < 5; ++k)
      EXPECT_EQ(rig.frame(k), (Frame{2.0f * (4 * k + 2), 2.0f * (4 * k + 3), 2.0f * (4 * k + 4), 2.0f * (4 * k + 5)}));

   // Frames of 9: the middle 4 from index 2, 2 samples of the previous frame
   // added at the start and 3 of the next at the end.
   ToolboxRig odd("OverlapAndAdd", {}, {{"INPUT", framed(counting(60), 9)}});
   EXPECT_EQ(odd.frame(0), (Frame{2, 3 + 9, 4 + 10, 5 + 11}));
   EXPECT_EQ(odd.frame(1), (Frame{11 + 7, 12 + 8 + 18, 13 + 19, 14 + 20}));

   ToolboxRig empty("OverlapAndAdd", {}, {{"INPUT", {floats({})}}});
   EXPECT_TRUE(empty.frame(0).empty());
}

TEST(Reframe, FrameKStartsAtSampleKTimesAdvance) {
   const struct {
      int length, advance;
      std::vector<int> inputLengths;
   } cases[] = {
       {4, 2, {3}},                                                  // [s0..s3], [s2..s5], [s4..s7]
       {2, 3, {4}},                                                  // a skip still pending when a frame is done
       {3, 3, {5}},          {5, 1, {2}}, {1, 7, {3}}, {2, 9, {4}},  // skips span whole input frames
       {6, 4, {0, 1, 5, 2}},                                         // input frames of any length, empty ones too
       {3, 5, {7, 0, 0, 1}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.advance));
      ToolboxRig rig("Reframe", intParameters({{"LENGTH", c.length}, {"ADVANCE", c.advance}}),
                  {{"INPUT", countingFrames(c.inputLengths, 200)}});
      poisonPool(static_cast<std::size_t>(c.length));
      for (int k = 0; k < 12; ++k) EXPECT_EQ(rig.frame(k), indices(k * c.advance, c.length)) << k;
   }
}

TEST(Reframe, ResetStartsAgainFromTheFirstInputFrame) {
   ToolboxRig rig("Reframe", intParameters({{"LENGTH", 2}, {"ADVANCE", 3}}), {{"INPUT", framed(counting(100), 4)}});
   for (int k = 0; k < 4; ++k) rig.frame(k);
   rig.node().reset();
   for (int k = 0; k < 4; ++k) EXPECT_EQ(rig.frame(k), indices(3 * k, 2)) << k;
}

TEST(PackFrames, JoinsTheWindowWithZerosBeforeTheStream) {
   ToolboxRig rig("PackFrames", intParameters({{"LENGTH", 3}, {"FRONT", 1}, {"BACK", 2}}),
               {{"INPUT", framed(counting(80), 4)}});
   poisonPool(12);
   for (int k = 0; k < 6; ++k) {
      Frame want;
      for (int f = k - 2; f <= k + 1; ++f) {
         const Frame part = f < 0 ? Frame(3, 0.0f) : indices(4 * f, 3);
         want.insert(want.end(), part.begin(), part.end());
      }
      EXPECT_EQ(rig.frame(k), want) << k;
   }
   ToolboxRig alone("PackFrames", intParameters({{"LENGTH", 2}, {"FRONT", 0}, {"BACK", 0}}),
                 {{"INPUT", {floats({7, 8, 9})}}});
   EXPECT_EQ(alone.frame(0), (Frame{7, 8}));
}

TEST(SampleDelay, ShiftsTheStreamBySamples) {
   for (int delay : {0, 1, 3, 4, 6, 9}) {
      SCOPED_TRACE(delay);
      ToolboxRig rig("SampleDelay", intParameters({{"LENGTH", 4}, {"DELAY", delay}}),
                  {{"INPUT", framed(counting(80), 4)}});
      poisonPool(4);
      for (int k = 0; k < 6; ++k) EXPECT_EQ(rig.frame(k), indices(4 * k - delay, 4)) << k;
   }
   // From data: truncated toward zero, a new delay for every frame.
   const std::vector<float> delays{2.9f, 6.0f, 0.0f, 5.5f, 1.0f, 8.0f};
   std::vector<ObjectRef> delayFrames;
   for (float d : delays) delayFrames.push_back(floats({d}));
   ToolboxRig rig("SampleDelay", intParameters({{"LENGTH", 4}, {"LOOKBACK", 3}}),
               {{"INPUT", framed(counting(80), 4)}, {"DELAY", delayFrames}});
   for (int k = 0; k < 6; ++k)
      EXPECT_EQ(rig.frame(k), indices(4 * k - static_cast<int>(delays[static_cast<std::size_t>(k)]), 4)) << k;
}

// A stream plus its delayed copy: the stream's buffered node is pulled at
// the current frame first, so the delay's earlier frames are there only
// because the delay asked for them, however far back they lie.
TEST(SampleDelay, ItsInputKeepsTheFramesAFixedDelayReads) {
   toolboxTypes();
   const std::vector<ObjectRef> source = framed(counting(80), 4);
   const int last = static_cast<int>(source.size()) - 1;
   const int far = 4 * (maxRequestFrames + 2) + 1;
   for (int delay : {0, 3, 4, 9, 17, far}) {
      SCOPED_TRACE(delay);
      Network net("MAIN", ParameterSet());
      net.addNode(new FrameSource("source", source));
      net.addNode("Gain", "gain", parameters({{"GAIN", floatObject(1.0f)}}));
      net.addNode("SampleDelay", "delay", intParameters({{"LENGTH", 4}, {"DELAY", delay}}));
      net.addNode("Concatenate", "both", ParameterSet());
      net.connect("source", "OUTPUT", "gain", "INPUT");
      net.connect("gain", "OUTPUT", "both", "INPUT1");
      net.connect("gain", "OUTPUT", "delay", "INPUT");
      net.connect("delay", "OUTPUT", "both", "INPUT2");
      net.declareOutput("OUTPUT", "both", "OUTPUT");
      net.request(0, ParameterSet());
      net.initialize();
      // Frames in increasing order, as a run pulls them; the source repeats
      // its last frame once it runs out.
      const int q = delay / 4;
      for (int k : std::set<int>{0, 1, 2, q, q + 1, q + 2, q + 3}) {
         Frame want = indices(4 * std::min(k, last), 4);
         const Frame delayed = indices(4 * k - delay, 4);
         want.insert(want.end(), delayed.begin(), delayed.end());
         EXPECT_EQ(floatsOf(net.getOutput(0, k)), want) << k;
      }
   }
}

// Under an address-space limit, a delay whose frames cannot fit is refused
// when the node is made, rather than after the run has grown for a while.
TEST(SampleDelay, ADelayThatCannotFitRunsOutOfMemoryAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
   GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test could set";
#else
   rlimit held{};
   ASSERT_EQ(getrlimit(RLIMIT_AS, &held), 0);
   rlimit lowered = held;
   lowered.rlim_cur = rlim_t{4} << 30;
   if (held.rlim_cur != RLIM_INFINITY) lowered.rlim_cur = std::min(lowered.rlim_cur, held.rlim_cur);
   ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
   // About 8 GiB of frames of 2048 samples.
   const std::string text = thrownText(
       [] { ToolboxRig("SampleDelay", intParameters({{"LENGTH", 2048}, {"DELAY", std::numeric_limits<int>::max()}})); });
   ASSERT_EQ(setrlimit(RLIMIT_AS, &held), 0);
   EXPECT_NE(text.find("Node node: out of memory: keeping 1048577 input frames of LENGTH 2048 for DELAY 2147483647 "
                       "needs at least 8"),
             std::string::npos)
       << text;
#endif
}

TEST(SmoothAdd, CrossFadesThroughAPeriodicHannWindow) {
   ToolboxRig rig(
       "SmoothAdd", intParameters({{"LENGTH", 4}}),
       {{"LEFT", {floats({1, 2})}}, {"CENTER", {floats({10, 20, 30, 40})}}, {"RIGHT", {floats({100, 200, 300, 400})}}});
   // w = [0, 0.5, 1, 0.5]
   EXPECT_EQ(rig.frame(0), (Frame{1, 0.5f * 20 + 0.5f * 2, 30, 0.5f * 40 + 0.5f * 400}));
   ToolboxRig empty("SmoothAdd", intParameters({{"LENGTH", 0}}),
                 {{"LEFT", {floats({})}}, {"CENTER", {floats({})}}, {"RIGHT", {floats({})}}});
   EXPECT_TRUE(empty.frame(0).empty());
}

// Sizes, delays and parameters outside what the nodes can read are refused,
// never read past a frame.
TEST(FrameAssembly, Refusals) {
   auto run = [](const std::string &type, const ParameterSet &params, const ToolboxRig::Inputs &inputs, int frames) {
      return [=] {
         ToolboxRig rig(type, params, inputs);
         for (int k = 0; k < frames; ++k) rig.out(k);
      };
   };
   const ObjectRef f1 = floats({1}), f2 = floats({1, 2}), f3 = floats({1, 2, 3}), f4 = floats({1, 2, 3, 4});
   const ObjectRef f6 = floats({1, 2, 3, 4, 5, 6}), f8 = floats({1, 2, 3, 4, 5, 6, 7, 8});
   const ParameterSet out8 = intParameters({{"OUTPUTLENGTH", 8}});
   const struct {
      const char *what;
      std::function<void()> f;
      const char *message;
   } cases[] = {
       {"Overlap longer input", run("Overlap", intParameters({{"OUTPUTLENGTH", 4}}), {{"INPUT", {f6}}}, 1),
        "Input frame longer than OUTPUTLENGTH"},
       {"Overlap short previous", run("Overlap", out8, {{"INPUT", {f2, f4, f4}}}, 2), "Previous frame too short"},
       // Indexing the previous frame with the current length would start
       // before it.
       {"Overlap wide gap", run("Overlap", out8, {{"INPUT", {f8, f2, f8}}}, 2), "Previous frame too short"},
       {"Overlap short next", run("Overlap", out8, {{"INPUT", {f4, f1}}}, 1), "Next frame too short"},
       {"OverlapAndAdd one sample", run("OverlapAndAdd", {}, {{"INPUT", {f1}}}, 1),
        "Input frame too short to overlap-add"},
       {"OverlapAndAdd short previous", run("OverlapAndAdd", {}, {{"INPUT", {f4, f8}}}, 2), "Previous frame too short"},
       {"OverlapAndAdd short next", run("OverlapAndAdd", {}, {{"INPUT", {f8, f1}}}, 1), "Next frame too short"},
       {"PackFrames short frame",
        run("PackFrames", intParameters({{"LENGTH", 4}, {"FRONT", 1}, {"BACK", 1}}), {{"INPUT", {f4, f3}}}, 1),
        "Input frame shorter than LENGTH"},
       {"PackFrames negative",
        run("PackFrames", intParameters({{"LENGTH", 4}, {"FRONT", -1}, {"BACK", 0}}), {{"INPUT", {f4}}}, 1),
        "FRONT out of range"},
       {"PackFrames too large",
        run("PackFrames", intParameters({{"LENGTH", 1 << 20}, {"FRONT", 1 << 10}, {"BACK", 0}}), {{"INPUT", {f4}}}, 1),
        "LENGTH * (FRONT + BACK + 1) is too large"},
       {"SampleDelay negative parameter", run("SampleDelay", intParameters({{"LENGTH", 4}, {"DELAY", -1}}), {}, 0),
        "DELAY must not be negative"},
       {"SampleDelay short frame",
        run("SampleDelay", intParameters({{"LENGTH", 4}, {"DELAY", 1}}), {{"INPUT", {f3}}}, 1),
        "Input frame shorter than LENGTH"},
       {"SampleDelay empty delay",
        run("SampleDelay", intParameters({{"LENGTH", 4}}), {{"INPUT", {f4}}, {"DELAY", {floats({})}}}, 1),
        "DELAY frame is empty"},
       // Frames of one sample back to the start of any count: more memory
       // than any machine has, and a reach whose buffer an int cannot count.
       {"SampleDelay out of memory",
        run("SampleDelay", intParameters({{"LENGTH", 1}, {"DELAY", std::numeric_limits<int>::max()}}), {}, 0),
        "out of memory: keeping 2147483648 input frames of LENGTH 1 for DELAY 2147483647 needs at least"},
       {"SampleDelay zero length", run("SampleDelay", intParameters({{"LENGTH", 0}, {"DELAY", 1}}), {}, 0),
        "LENGTH is 0"},
       {"SmoothAdd short center",
        run("SmoothAdd", intParameters({{"LENGTH", 4}}), {{"LEFT", {f2}}, {"CENTER", {f3}}, {"RIGHT", {f4}}}, 1),
        "CENTER frame shorter than LENGTH"},
       {"SmoothAdd short right",
        run("SmoothAdd", intParameters({{"LENGTH", 4}}), {{"LEFT", {f2}}, {"CENTER", {f4}}, {"RIGHT", {f3}}}, 1),
        "RIGHT frame shorter than LENGTH"},
       {"SmoothAdd short left",
        run("SmoothAdd", intParameters({{"LENGTH", 4}}), {{"LEFT", {f1}}, {"CENTER", {f4}}, {"RIGHT", {f4}}}, 1),
        "LEFT frame shorter than half of LENGTH"},
       {"Reframe zero advance", run("Reframe", intParameters({{"LENGTH", 4}, {"ADVANCE", 0}}), {}, 0), "ADVANCE is 0"},
       {"Reframe zero length", run("Reframe", intParameters({{"LENGTH", 0}, {"ADVANCE", 1}}), {}, 0), "LENGTH is 0"},
       {"Reframe no samples",
        run("Reframe", intParameters({{"LENGTH", 4}, {"ADVANCE", 1}}), {{"INPUT", {floats({})}}}, 1),
        "Input frames stay empty"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      expectRefused(c.f, c.message);
   }
   // A delay read from data must be a number of samples an int can hold.
   for (float d : {-1.0f, -1.5f, qnan, 1e20f, std::numeric_limits<float>::infinity()})
      expectRefused(run("SampleDelay", intParameters({{"LENGTH", 4}}), {{"INPUT", {f4}}, {"DELAY", {floats({d})}}}, 1),
                    "DELAY must be a number from 0 to the largest int");
}

// Whatever the lengths of the frames, 0 included, every node computes or
// refuses with an exception; the sanitizer build catches any read past a
// frame.
TEST(FrameAssembly, ComputeOrRefuseOnFramesOfAnyLength) {
   const std::vector<std::vector<int>> lengthRuns{{0}, {1}, {2}, {3}, {8}, {0, 3, 1}, {8, 2, 5}, {1, 0, 9, 4}};
   const struct {
      const char *type;
      ParameterSet params;
      std::vector<std::string> inputs;
   } cases[] = {
       {"Overlap", intParameters({{"OUTPUTLENGTH", 8}}), {"INPUT"}},
       {"Overlap", intParameters({{"OUTPUTLENGTH", 0}}), {"INPUT"}},
       {"OverlapAndAdd", {}, {"INPUT"}},
       {"Reframe", intParameters({{"LENGTH", 3}, {"ADVANCE", 5}}), {"INPUT"}},
       {"PackFrames", intParameters({{"LENGTH", 3}, {"FRONT", 1}, {"BACK", 2}}), {"INPUT"}},
       {"SampleDelay", intParameters({{"LENGTH", 3}, {"DELAY", 4}}), {"INPUT"}},
       {"SampleDelay", intParameters({{"LENGTH", 3}, {"LOOKBACK", 2}}), {"INPUT", "DELAY"}},
       {"SmoothAdd", intParameters({{"LENGTH", 3}}), {"LEFT", "CENTER", "RIGHT"}},
       {"TimeAutocorr", intParameters({{"INPUTLENGTH", 2}, {"LOOKAHEAD", 1}, {"LOOKBACK", 1}}), {"INPUT"}},
       {"TimeEntropy", intParameters({{"LOOKAHEAD", 1}, {"LOOKBACK", 1}}), {"INPUT"}},
       {"TimeMedian", intParameters({{"LENGTH", 2}, {"LOOKAHEAD", 1}, {"LOOKBACK", 1}}), {"INPUT"}},
   };
   for (const auto &c : cases)
      for (const std::vector<int> &lengths : lengthRuns) {
         SCOPED_TRACE(std::string(c.type) + " " + std::to_string(lengths.front()));
         ToolboxRig::Inputs inputs;
         for (const std::string &name : c.inputs) inputs.emplace_back(name, countingFrames(lengths, 12));
         try {
            ToolboxRig rig(c.type, c.params, inputs);
            for (int k = 0; k < 8; ++k) rig.out(k);
         } catch (BaseException *e) {
            delete e;
         }
      }
}
