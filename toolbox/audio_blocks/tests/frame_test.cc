/*
 * Checks the dsp frame kernels themselves against known numbers, with no nodes involved.
 * Element-wise kernels read one span and write another that the caller has sized, while the
 * measures return a value. Much of the data is about edges: silence, zero sums, empty frames, NaN
 * and ranges that are empty or too long. Misuse such as unequal lengths has to throw, which shows
 * as a non-empty message from thrownMessage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dsp_frame.h"
#include "nvtest.h"

using namespace NV::dsp;
using NV::test::thrownMessage;

namespace {

using Frame = std::vector<float>;
using Rule = std::function<void(std::span<const float>, std::span<float>)>;

const float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

// The kernels don't allocate their output, so it is given the size of the input before the call.
Frame mapped(const Rule &rule, const Frame &in) {
   Frame out(in.size());
   rule(in, out);
   return out;
}

}  // namespace

TEST(ElementWise, RulesAndSpecialValues) {
   // The log of 0 is held at a finite -87.3365479. The power kernel gives 0 for inputs that are
   // not above 0, so -3 squared is 0, and so is 0 to the power 0. The polynomial at 2 is 1 + 2*2 +
   // 3*4 = 17. Normalising divides by the plain sum, 1/(1+3) = 0.25, and a sum of 0 gives
   // infinities with the sign of the input.
   const struct {
      const char *name;
      Rule rule;
      Frame in, out;
   } cases[] = {
       {"log of silence", [](auto i, auto o) { logFrame(i, o, false); }, {0, 0}, {-87.3365479f, -87.3365479f}},
       {"fast log of silence", [](auto i, auto o) { logFrame(i, o, true); }, {0}, {-87.3365479f}},
       {"log", [](auto i, auto o) { logFrame(i, o, false); }, {1, std::exp(2.0f)}, {0, 2}},
       {"exp", [](auto i, auto o) { expFrame(i, o, false); }, {0, 1}, {1, std::exp(1.0f)}},
       {"fast exp", [](auto i, auto o) { expFrame(i, o, true); }, {0}, {1}},
       {"abs", absFrame, {-2.5f, 3, -0.0f}, {2.5f, 3, -0.0f}},
       {"sqrt", sqrtFrame, {4, 2.25f, 0}, {2, 1.5f, 0}},
       {"square", [](auto i, auto o) { powFrame(i, o, 2); }, {-3, 0, 2}, {0, 0, 4}},
       {"power 0", [](auto i, auto o) { powFrame(i, o, 0); }, {0, 5}, {0, 1}},
       {"floor", [](auto i, auto o) { floorFrame(i, o, 0.5f); }, {0.2f, 0.7f}, {0.5f, 0.7f}},
       {"gain", [](auto i, auto o) { gainFrame(i, o, -2); }, {1, 2, 3, 4, 5}, {-2, -4, -6, -8, -10}},
       {"polynomial", [](auto i, auto o) { polyFrame(i, Frame{1, 2, 3}, o); }, {2, 0}, {17, 1}},
       {"no coefficients", [](auto i, auto o) { polyFrame(i, Frame{}, o); }, {2, 7}, {0, 0}},
       {"normalise", normalizeFrame, {1, 3}, {0.25f, 0.75f}},
       {"normalise a zero sum", normalizeFrame, {2, -2}, {inf, -inf}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      const Frame got = mapped(c.rule, c.in);
      ASSERT_EQ(got.size(), c.out.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
         EXPECT_FLOAT_EQ(got[i], c.out[i]) << i;
         // The comparison above takes 0 and -0 as equal, so the sign is checked apart; abs is
         // expected to leave -0 as it is.
         EXPECT_EQ(std::signbit(got[i]), std::signbit(c.out[i])) << i;
      }
      EXPECT_TRUE(mapped(c.rule, {}).empty());
   }
   // NaN: abs and floor copy it, pow maps it to 0, the plain log gives NaN below 0.
   EXPECT_TRUE(std::isnan(mapped(absFrame, {qnan})[0]));
   EXPECT_TRUE(std::isnan(mapped([](auto i, auto o) { floorFrame(i, o, 1); }, {qnan})[0]));
   EXPECT_EQ(mapped([](auto i, auto o) { powFrame(i, o, 2); }, {qnan})[0], 0.0f);
   EXPECT_TRUE(std::isnan(mapped([](auto i, auto o) { logFrame(i, o, false); }, {-1})[0]));

   // An output shorter than the input has to be refused, or the third value would be written past
   // its end.
   Frame two(2);
   EXPECT_FALSE(thrownMessage([&] { absFrame(Frame{1, 2, 3}, two); }).empty());
   EXPECT_FALSE(thrownMessage([&] { gainFrame(Frame{1, 2, 3}, two, 1); }).empty());
}

TEST(Measures, KnownFrames) {
   // The values fit the root of the sum of squares plus 1e-4, so silence and an empty frame give
   // 0.01 instead of 0, and {3, 4} gives sqrt(25.0001) = 5.00001.
   EXPECT_EQ(amplitude(Frame{0, 0}), 0.00999999978f);
   EXPECT_EQ(amplitude(Frame{}), 0.00999999978f);
   EXPECT_EQ(amplitude(Frame{3, 4}), 5.00001001f);
   EXPECT_EQ(meanSquare(Frame{1, -1, 2, -2}), 2.5f);
   // The mean over no values is 0/0; the caller gets NaN, not an exception.
   EXPECT_TRUE(std::isnan(meanSquare(Frame{})));
   EXPECT_EQ(zeroCrossings(Frame{1, -1, 1, -1}), 3.0f);
   // A crossing needs two neighbours of opposite sign. The 0 in between hides this one, as neither
   // 1, 0 nor 0, -1 is such a pair.
   EXPECT_EQ(zeroCrossings(Frame{1, 0, -1}), 0.0f);
   EXPECT_EQ(zeroCrossings(Frame{-1}), 0.0f);
   // The frame is taken as shares of its sum: four equal shares give ln 4 = 1.386. Zero shares add
   // nothing, and a frame of zeros gives 0 although its sum can't be divided by.
   EXPECT_FLOAT_EQ(entropy(Frame{1, 1, 1, 1}), 1.38629436f);
   EXPECT_EQ(entropy(Frame{0, 4}), 0.0f);
   EXPECT_EQ(entropy(Frame{0, 0}), 0.0f);
   EXPECT_EQ(cosineSimilarity(Frame{1, 0}, Frame{0, 1}), 0.0f);
   EXPECT_EQ(cosineSimilarity(Frame{1, 2}, Frame{2, 4}), 1.0f);
   EXPECT_EQ(cosineSimilarity(Frame{1, 2}, Frame{-1, -2}), -1.0f);
   // A frame of zeros has no direction, and the division by its zero length gives NaN.
   EXPECT_TRUE(std::isnan(cosineSimilarity(Frame{0, 0}, Frame{1, 2})));
   EXPECT_FALSE(thrownMessage([] { cosineSimilarity(Frame{1, 2}, Frame{1, 2, 3}); }).empty());
}

TEST(Measures, ArgMax) {
   // Six values, so 5 is the last valid index; the NaN there must not hide the 1 before it.
   const Frame x{9, 2, 7, 7, 1, qnan};
   const struct {
      int first, last;
      float value;
      int index;
   } cases[] = {
       {1, 3, 7, 2},  // a tie goes to the lowest index
       {0, 4, 9, 0},
       {4, 5, 1, 4},  // NaN never wins
       {3, 2, std::numeric_limits<float>::lowest(), 0},
       {50, 2, std::numeric_limits<float>::lowest(), 0},
   };
   for (const auto &c : cases) {
      const Peak p = argMax(x, c.first, c.last);
      EXPECT_EQ(p.value, c.value) << c.first << ".." << c.last;
      EXPECT_EQ(p.index, c.index) << c.first << ".." << c.last;
   }
   // 6 equals the frame's size and -1 lies before its start. Neither range is empty, so both
   // throw, unlike 50 to 2 above.
   for (const auto &[first, last] : {std::pair{0, 6}, std::pair{-1, 2}})
      EXPECT_FALSE(thrownMessage([&] { argMax(x, first, last); }).empty()) << first << ".." << last;
}
