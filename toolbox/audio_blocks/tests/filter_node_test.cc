/*
 * Runs the filter, rate and channel nodes frame by frame and compares their output with a Python
 * reference or with short vectors worked by hand. Each test names a node type, gives a ToolboxRig
 * its parameters and a list of frames per input, and then asks for output frames by number. Long
 * noise streams are cut into frames to show that filter history crosses the cuts. Bad parameters
 * must be refused when the rig is built; bad frames or filters, once an output frame is requested.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

using Frame = std::vector<float>;

// Writes coefficients for the reference's command line, as in 1,-0.5,0.2. The stream keeps six
// significant digits, so random taps arrive slightly rounded; with nine taps below 1 that stays
// under the 1e-5 tolerance.
std::string joinedText(const Frame &v) {
   std::ostringstream text;
   for (std::size_t i = 0; i < v.size(); ++i) text << (i ? "," : "") << v[i];
   return text.str();
}

// Builds the text form in which TimeFilter takes its coefficients, such as <Vector 0.5 0.3 0.2>.
std::string vectorText(const Frame &v) {
   std::ostringstream text;
   text << "<Vector";
   for (float x : v) text << ' ' << x;
   text << '>';
   return text.str();
}

// Compares the first count values; either side may be longer, but a shorter one ends the helper
// before the loop could read past it.
void expectNear(const std::vector<float> &got, const std::vector<double> &want, std::size_t count, double tolerance) {
   ASSERT_GE(got.size(), count);
   ASSERT_GE(want.size(), count);
   for (std::size_t i = 0; i < count; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

}  // namespace

TEST(FIR, FiltersTheStreamAcrossFrameBoundaries) {
   const int n = 32, frames = 6;
   const std::vector<float> stream = noise(n * frames, 1.0f, 21);
   // Nine taps reach eight samples back, so the first eight outputs of each later frame need the
   // frame before.
   const Frame taps = noise(9, 0.5f, 22);
   const std::vector<double> want = pythonReference("lfilter", {std::to_string(n), joinedText(taps), "1"}, stream);
   ToolboxRig causal("FIR", ParameterSet(), {{"INPUT", framed(stream, n)}, {"FILTER", {floats(taps)}}});
   expectNear(causal.joined(frames), want, stream.size(), 1e-5);
   // Three taps ahead: the stream filtered and advanced by three samples (the
   // last frame's next one is not in the stream).
   ToolboxRig ahead("FIR", parameters({{"NONCAUSAL", intObject(3)}}),
                 {{"INPUT", framed(stream, n)}, {"FILTER", {floats(taps)}}});
   const std::vector<float> advanced = ahead.joined(frames);
   // Stops a whole frame early: of 192 samples, the first 160 - 3 are compared, each with the
   // reference three samples later.
   for (std::size_t t = 0; t + 3 < stream.size() - n; ++t) EXPECT_NEAR(advanced[t], want[t + 3], 1e-5) << t;
}

TEST(FIR, DelayAndAdvanceAtTheBoundaries) {
   // Taps {0, 1} delay by one sample, so frame 1 starts with the 3 that ended frame 0, or with 0
   // when CONTINUOUS is off. Taps {1, 0} with NONCAUSAL 1 advance by one, so frame 0 ends with the
   // 4 of frame 1. Frame 1 is the last, and it ends with its own first sample, 4, as if it were
   // followed by itself.
   const std::vector<ObjectRef> input{floats({1.0f, 2.0f, 3.0f}), floats({4.0f, 5.0f, 6.0f})};
   const struct {
      ParameterSet params;
      Frame taps;
      Frame frame0, frame1;
   } cases[] = {
       {ParameterSet(), {1.0f}, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}},
       {ParameterSet(), {0.0f, 1.0f}, {0.0f, 1.0f, 2.0f}, {3.0f, 4.0f, 5.0f}},
       {parameters({{"CONTINUOUS", boolObject(false)}}), {0.0f, 1.0f}, {0.0f, 1.0f, 2.0f}, {0.0f, 4.0f, 5.0f}},
       {parameters({{"CONTINUOUS", intObject(0)}}), {0.0f, 1.0f}, {0.0f, 1.0f, 2.0f}, {0.0f, 4.0f, 5.0f}},
       {parameters({{"NONCAUSAL", intObject(1)}}), {1.0f, 0.0f}, {2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 4.0f}},
       {parameters({{"NONCAUSAL", intObject(1)}, {"CONTINUOUS", boolObject(false)}}), {1.0f, 0.0f},
        {2.0f, 3.0f, 0.0f}, {5.0f, 6.0f, 0.0f}},
   };
   for (const auto &c : cases) {
      ToolboxRig rig("FIR", c.params, {{"INPUT", input}, {"FILTER", {floats(c.taps)}}});
      EXPECT_EQ(rig.frame(0), c.frame0) << joinedText(c.taps);
      EXPECT_EQ(rig.frame(1), c.frame1) << joinedText(c.taps);
   }
}

TEST(IIR, FiltersTheStreamAcrossFrameBoundaries) {
   const int n = 16, frames = 8;
   const std::vector<float> stream = noise(n * frames, 1.0f, 23);
   // Denominator coefficients: y[t] = x[t] + 0.5 y[t-1] - 0.2 y[t-2] + 0.1 y[t-3]. The first three
   // outputs of a frame therefore depend on the outputs of the previous one.
   const Frame a{1.0f, -0.5f, 0.2f, -0.1f};
   const std::vector<double> want = pythonReference("lfilter", {std::to_string(n), "1", joinedText(a)}, stream);
   ToolboxRig rig("IIR", ParameterSet(), {{"INPUT", framed(stream, n)}, {"FILTER", {floats(a)}}});
   expectNear(rig.joined(frames), want, stream.size(), 1e-5);
   // The leading coefficient divides the input: {2, -4} over 2 gives {1, -2}. Frame 1 is requested
   // though one input frame is given.
   ToolboxRig halves("IIR", ParameterSet(), {{"INPUT", {floats({2.0f, -4.0f})}}, {"FILTER", {floats({2.0f})}}});
   EXPECT_EQ(halves.frame(1), (Frame{1.0f, -2.0f}));
}

TEST(TimeFilter, FiltersEachElementAlongTheFrames) {
   // The frames are one element wider than LENGTH, so the node must filter the first four elements
   // and ignore the fifth.
   const int n = 5, length = 4, frames = 10;
   const std::vector<float> stream = noise(n * frames, 1.0f, 24);
   const Frame b{0.5f, 0.3f, 0.2f}, a{1.0f, -0.6f, 0.1f};
   ToolboxRig rig("TimeFilter",
               parameters({{"LENGTH", intObject(length)}, {"FIR", textObject(vectorText(b))},
                           {"IIR", textObject(vectorText(a))}}),
               {{"INPUT", framed(stream, n)}});
   const std::vector<double> want =
       pythonReference("timefilter", {std::to_string(n), joinedText(b), joinedText(a)}, stream);
   for (int k = 0; k < frames; ++k) {
      const Frame y = rig.frame(k);
      ASSERT_EQ(y.size(), static_cast<std::size_t>(length));
      // The reference filters all five elements, hence the stride of n rather than length.
      for (int i = 0; i < length; ++i) EXPECT_NEAR(y[i], want[k * n + i], 1e-5) << k << ", " << i;
   }
}

TEST(TimeFilter, LooksAheadAndRefusesTextsThatAreNoVector) {
   ToolboxRig ahead("TimeFilter",
                 parameters({{"LENGTH", intObject(1)}, {"FIR", textObject("<Vector 1 0 -1>")},
                             {"IIR", textObject("<Vector 1>")}, {"LOOKAHEAD", intObject(1)}}),
                 {{"INPUT", {floats({1.0f}), floats({2.0f}), floats({4.0f}), floats({8.0f})}}});
   // With one frame of look-ahead the taps 1 0 -1 give x[k+1] - x[k-1]: 2 with nothing before
   // frame 0, then 4 - 1 = 3 and 8 - 2 = 6.
   EXPECT_EQ(ahead.frame(0), Frame{2.0f});
   EXPECT_EQ(ahead.frame(1), Frame{3.0f});
   EXPECT_EQ(ahead.frame(2), Frame{6.0f});
   // Among these are numbers without the brackets, a vector with no element, another type name and
   // an element that is no number. The rig has no inputs and no frame is requested, so the refusal
   // has to come from construction.
   for (const char *text : {"1 0 -1", "", "<Vector >", "<Matrix 1 2>", "<Vector 1 x>"}) {
      expectRefused(
          [&] {
             ToolboxRig rig("TimeFilter", parameters({{"LENGTH", intObject(1)}, {"FIR", textObject(text)},
                                                   {"IIR", textObject("<Vector 1>")}}));
          },
          "FIR ");
   }
}

TEST(Filters, RefuseFiltersLongerThanAFrame) {
   const struct {
      const char *type;
      ParameterSet params;
      Frame filter;
      const char *message;
   } cases[] = {
       {"FIR", ParameterSet(), Frame(5, 1.0f), "Filter of 5 taps reaches past the previous frame of 3"},
       {"FIR", parameters({{"NONCAUSAL", intObject(4)}}), Frame(2, 1.0f), "NONCAUSAL reaches past the next frame"},
       {"IIR", ParameterSet(), Frame(5, 1.0f), "Filter of 5 coefficients for a frame of 3"},
       {"IIR", ParameterSet(), Frame{}, "Filter of 0 coefficients for a frame of 3"},
   };
   // Frames hold three samples. Five taps look back four samples and NONCAUSAL 4 looks ahead four,
   // one more than a neighbouring frame holds; five recursive coefficients likewise need four
   // earlier outputs.
   for (const auto &c : cases)
      expectRefused(
          [&] {
             ToolboxRig rig(c.type, c.params, {{"INPUT", {floats(Frame(3, 1.0f))}}, {"FILTER", {floats(c.filter)}}});
             // Frame 1 is used because it has a frame before it, so the filter's length is what
             // gets refused.
             rig.frame(1);
          },
          c.message);
   expectRefused(
       [] {
          ToolboxRig rig("FIR", ParameterSet(),
                      {{"INPUT", {floats(Frame(6, 1.0f)), floats(Frame(3, 1.0f))}}, {"FILTER", {floats({1.0f, 1.0f})}}});
          // Two taps make frame 1 read the end of frame 0, which brings the lengths 6 and 3
          // together.
          rig.frame(1);
       },
       "Neighbouring frames differ in length: 6 and 3");
   expectRefused(
       [] {
          ToolboxRig rig("TimeFilter",
                      parameters({{"LENGTH", intObject(4)}, {"FIR", textObject("<Vector 1>")},
                                  {"IIR", textObject("<Vector 1>")}}),
                      {{"INPUT", {floats(Frame(3, 1.0f))}}});
          rig.frame(0);
       },
       "Input frame shorter than LENGTH");
}

TEST(RateChange, AgreesWithSlicing) {
   const int n = 10, frames = 3;
   const std::vector<float> stream = noise(n * frames, 1.0f, 25);
   // Factor 1 changes nothing, 3 and 4 do not divide the frame of 10, and 12 is longer than the
   // frame.
   for (int factor : {1, 3, 4, 12}) {
      const std::vector<double> want = pythonReference("resample", {std::to_string(n), std::to_string(factor)}, stream);
      ToolboxRig down("DownSample", parameters({{"FACTOR", intObject(factor)}}), {{"INPUT", framed(stream, n)}});
      ToolboxRig up("UpSample", parameters({{"FACTOR", intObject(factor)}}), {{"INPUT", framed(stream, n)}});
      std::vector<float> got = down.joined(frames);
      const std::vector<float> ups = up.joined(frames);
      // The reference returns the downsampled stream followed by the upsampled one, so the two
      // results are joined in that order. They are compared exactly, without a tolerance.
      got.insert(got.end(), ups.begin(), ups.end());
      ASSERT_EQ(got.size(), want.size()) << factor;
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << factor << " at " << i;
   }
   EXPECT_EQ(applied("UpSample", parameters({{"FACTOR", intObject(3)}}), floats({})), Frame{});
   for (const char *type : {"UpSample", "DownSample"})
      expectRefused([&] { ToolboxRig rig(type, parameters({{"FACTOR", intObject(0)}})); }, "FACTOR is 0");
}

TEST(Channels, MergeAndSeparate) {
   ToolboxRig merge("MergeChannels", ParameterSet(), {{"LEFT", {floats({1.0f, 2.0f})}}, {"RIGHT", {floats({3.0f, 4.0f})}}});
   // Samples are interleaved, left first; with ADDING the channels are summed instead, 1 + 3 and 2
   // + 4.
   EXPECT_EQ(merge.frame(0), (Frame{1.0f, 3.0f, 2.0f, 4.0f}));
   ToolboxRig sum("MergeChannels", parameters({{"ADDING", boolObject(true)}}),
               {{"LEFT", {floats({1.0f, 2.0f})}}, {"RIGHT", {floats({3.0f, 4.0f})}}});
   EXPECT_EQ(sum.frame(0), (Frame{4.0f, 6.0f}));
   ToolboxRig split("SeparChannels", ParameterSet(), {{"INPUT", {floats({1.0f, 3.0f, 2.0f, 4.0f})}}});
   EXPECT_EQ(split.frame(0, 0), (Frame{1.0f, 2.0f}));
   EXPECT_EQ(split.frame(0, 1), (Frame{3.0f, 4.0f}));
   ToolboxRig three("SeparChannels", parameters({{"NB_CHANNELS", intObject(3)}}),
                 {{"INPUT", {floats({0, 1, 2, 3, 4, 5, 6})}}});
   EXPECT_EQ(three.node().getOutputNames(), (std::vector<std::string>{"CHANNEL1", "CHANNEL2", "CHANNEL3"}));
   // Seven samples make two full groups of three, and channel 3 takes the last of each, samples 2
   // and 5. The seventh sample starts a group that never reaches this channel.
   EXPECT_EQ(three.frame(0, 2), (Frame{2.0f, 5.0f}));
   expectRefused(
       [] {
          ToolboxRig rig("MergeChannels", ParameterSet(), {{"LEFT", {floats(Frame(3))}}, {"RIGHT", {floats(Frame(2))}}});
          rig.frame(0);
       },
       "Channels have different length");
   for (const char *type : {"MergeChannels", "SeparChannels"})
      expectRefused([&] { ToolboxRig rig(type, parameters({{"NB_CHANNELS", intObject(0)}})); }, "NB_CHANNELS is 0");
}

TEST(Channels, SeparatingAMergeGivesBackEachChannel) {
   const int channels = 4, n = 6;
   ToolboxRig::Inputs inputs;
   std::vector<Frame> sent;
   for (int c = 0; c < channels; ++c) {
      sent.push_back(noise(n, 1.0f, 30 + c));
      inputs.push_back({"CHANNEL" + std::to_string(c + 1), {floats(sent.back())}});
   }
   ToolboxRig merge("MergeChannels", parameters({{"NB_CHANNELS", intObject(channels)}}), inputs);
   // The merged frame goes straight into the second rig as its input, so an error in the channel
   // order of either node would show, unless both made the same one.
   ToolboxRig split("SeparChannels", parameters({{"NB_CHANNELS", intObject(channels)}}), {{"INPUT", {merge.out(0)}}});
   for (int c = 0; c < channels; ++c) EXPECT_EQ(split.frame(0, c), sent[c]) << c;
}
