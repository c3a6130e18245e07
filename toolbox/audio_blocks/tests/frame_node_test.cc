/*
 * Runs frame nodes in small test rigs and checks what they return against the dsp kernels or
 * against written-out frames. The element-wise nodes and the scalar measures must equal a direct
 * kernel call on the same data, so these tests prove the wiring of parameters and inputs, not the
 * arithmetic. ArgMax and the nodes that cut, join or index are held to literal results. The
 * refusal tests ask for a particular message, and whether they call out on the rig shows if a node
 * refuses when it is built or when it computes a frame.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Matrix.h"
#include "dsp_frame.h"
#include "node_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

// Equal to the bit, so that NaNs and signed zeros are compared too.
std::vector<std::uint32_t> bitsOf(const std::vector<float> &v) {
   std::vector<std::uint32_t> bits;
   for (float x : v) bits.push_back(std::bit_cast<std::uint32_t>(x));
   return bits;
}

float scalarOf(const ObjectRef &o) { return dereference_cast<float>(o); }

using Frame = std::vector<float>;
using Rule = std::function<void(std::span<const float>, std::span<float>)>;

}  // namespace

TEST(ElementWiseNodes, EqualTheKernels) {
   // The frame holds a negative value, both zeros, a tiny value, NaN, and 88, whose exponential of
   // about 1.65e38 still fits a float.
   const Frame x{-3.0f, -0.0f, 0.0f, 1e-30f, 0.5f, 2.0f, 7.25f, qnan, 88.0f};
   // CGain is expected to multiply by 2, the first gain value; the 5 would show up if the node
   // read another element. The coefficients start at the constant term: 1 + 2x + 3x^2.
   const Frame gain{2.0f, 5.0f}, coef{1.0f, 2.0f, 3.0f};
   const struct {
      const char *type;
      ParameterSet params;
      ToolboxRig::Inputs extra;  // inputs besides INPUT
      Rule rule;
   } cases[] = {
       {"Log", {}, {}, [](auto in, auto out) { dsp::logFrame(in, out, false); }},
       {"Log", parameters({{"FAST", boolObject(true)}}), {}, [](auto in, auto out) { dsp::logFrame(in, out, true); }},
       {"Exp", {}, {}, [](auto in, auto out) { dsp::expFrame(in, out, false); }},
       {"Exp", parameters({{"FAST", boolObject(true)}}), {}, [](auto in, auto out) { dsp::expFrame(in, out, true); }},
       {"Abs", {}, {}, dsp::absFrame},
       {"Sqrt", {}, {}, dsp::sqrtFrame},
       {"Pow", parameters({{"EXP", floatObject(2.0f)}}), {}, [](auto in, auto out) { dsp::powFrame(in, out, 2.0f); }},
       {"Floor", parameters({{"THRESH", floatObject(0.5f)}}), {},
        [](auto in, auto out) { dsp::floorFrame(in, out, 0.5f); }},
       {"Gain", parameters({{"GAIN", floatObject(3.0f)}}), {}, [](auto in, auto out) { dsp::gainFrame(in, out, 3.0f); }},
       {"Normalize", {}, {}, dsp::normalizeFrame},
       {"CGain", {}, {{"GAIN", {floats(gain)}}}, [](auto in, auto out) { dsp::gainFrame(in, out, 2.0f); }},
       {"Poly", {}, {{"COEF", {floats(coef)}}}, [&](auto in, auto out) { dsp::polyFrame(in, coef, out); }},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.type);
      Frame expected(x.size());
      c.rule(x, expected);
      // Builds a new rig for each input frame, with the case's extra inputs added after INPUT, so
      // the full and the empty frame don't share node state.
      auto rigOn = [&](const Frame &input) {
         ToolboxRig::Inputs inputs{{"INPUT", {floats(input)}}};
         inputs.insert(inputs.end(), c.extra.begin(), c.extra.end());
         return ToolboxRig(c.type, c.params, inputs);
      };
      ToolboxRig rig = rigOn(x);
      // The pool is filled with junk after the inputs exist and before the node computes, so an
      // output element the node leaves unwritten differs from the kernel's result.
      poisonPool(x.size());
      EXPECT_EQ(bitsOf(rig.frame(0)), bitsOf(expected));
      // An empty INPUT gives an empty frame, even where the node has a second input that is not
      // empty.
      EXPECT_TRUE(rigOn({}).frame(0).empty());
   }
}

TEST(MeasureNodes, EqualTheKernels) {
   const Frame x{3.0f, -4.0f, 0.0f, 1.5f, -0.25f, 2.0f};
   const Frame y{1.0f, 2.0f, -3.0f, 0.5f, 4.0f, -1.0f};
   // Amplitude and Entropy return a frame of one value, whereas RMS, ZCrossing and Dist below
   // return a bare float object and are read through scalarOf.
   EXPECT_EQ(applied("Amplitude", {}, floats(x)), Frame{dsp::amplitude(x)});
   EXPECT_EQ(applied("Entropy", {}, floats(x)), Frame{dsp::entropy(x)});
   // RMS is compared with the mean of the squares: no root is taken.
   EXPECT_EQ(scalarOf(ToolboxRig("RMS", {}, {{"INPUT", {floats(x)}}}).out(0)), dsp::meanSquare(x));
   EXPECT_EQ(scalarOf(ToolboxRig("ZCrossing", {}, {{"INPUT", {floats(x)}}}).out(0)), dsp::zeroCrossings(x));
   EXPECT_EQ(scalarOf(ToolboxRig("Dist", {}, {{"INPUT1", {floats(x)}}, {"INPUT2", {floats(y)}}}).out(0)),
             dsp::cosineSimilarity(x, y));

   // The node returns a frame of two values, the peak and its index.
   auto argMax = [](int start, int end, const Frame &frame) {
      return applied("ArgMax", parameters({{"START", intObject(start)}, {"END", intObject(end)}}), floats(frame));
   };
   // Both ends of the range count, so 1 to 3 covers 2, 7, 7. The tie goes to the first 7, and its
   // index 2 is counted from the start of the frame, not from START.
   EXPECT_EQ(argMax(1, 3, {9, 2, 7, 7, 1}), (Frame{7, 2}));
   EXPECT_EQ(argMax(0, 4, {9, 2, 7, 7, 1}), (Frame{9, 0}));
   // An empty range reads nothing, wherever it lies.
   EXPECT_EQ(argMax(9, 8, {9, 2}), (Frame{std::numeric_limits<float>::lowest(), 0}));
}

TEST(MeasureNodes, Refusals) {
   // The two frames have to be of one length; the mismatch is found when the output is computed.
   expectRefused([] { ToolboxRig("Dist", {}, {{"INPUT1", {floats({1, 2})}}, {"INPUT2", {floats({1, 2, 3})}}}).out(0); },
                 "Vector size don't match");
   auto argMax = [](int start, int end, const Frame &frame) {
      return applied("ArgMax", parameters({{"START", intObject(start)}, {"END", intObject(end)}}), floats(frame));
   };
   // END is inclusive, so the last index of five values is 4 and an END of 5 is already one too
   // far.
   expectRefused([&] { argMax(1, 5, {9, 2, 7, 7, 1}); }, "END lies past the end of the frame");
   expectRefused([&] { argMax(-1, 2, {9, 2, 7, 7, 1}); }, "START must not be negative");
   // The gain is taken from the first element of GAIN, which an empty frame does not have.
   expectRefused([] { ToolboxRig("CGain", {}, {{"INPUT", {floats({1, 2})}}, {"GAIN", {floats({})}}}).out(0); },
                 "GAIN is an empty frame");
}

TEST(SelectionNodes, CutJoinAndOneHot) {
   auto select = [](int start, int end, const Frame &frame) {
      return applied("Select", parameters({{"START", intObject(start)}, {"END", intObject(end)}}), floats(frame));
   };
   EXPECT_EQ(select(1, 3, {10, 11, 12, 13, 14}), (Frame{11, 12, 13}));
   EXPECT_EQ(select(0, 4, {10, 11, 12, 13, 14}), (Frame{10, 11, 12, 13, 14}));
   // An END one below START means an empty selection. START may then equal the frame's size, as 3
   // does here.
   EXPECT_TRUE(select(3, 2, {10, 11, 12}).empty());

   auto concatenate = [](const Frame &a, const Frame &b) {
      return ToolboxRig("Concatenate", {}, {{"INPUT1", {floats(a)}}, {"INPUT2", {floats(b)}}}).frame(0);
   };
   EXPECT_EQ(concatenate({}, {1, 2}), (Frame{1, 2}));
   EXPECT_EQ(concatenate({1}, {2, 3}), (Frame{1, 2, 3}));

   const ParameterSet four = parameters({{"LENGTH", intObject(4)}});
   // The index is cut to a whole number, not rounded: 2.7 sets element 2 of 4.
   EXPECT_EQ(applied("Index2Vector", four, floats({2.7f})), (Frame{0, 0, 1, 0}));
   // Cutting goes towards zero, so -0.5 becomes index 0 and is accepted. Only the first value of
   // the frame is used; the 3 has no effect.
   EXPECT_EQ(applied("Index2Vector", four, floats({-0.5f, 3.0f})), (Frame{1, 0, 0, 0}));
   // HistoVect takes its index as an int object, not as a frame.
   EXPECT_EQ(applied("HistoVect", parameters({{"LENGTH", intObject(3)}}), intObject(1)), (Frame{0, 1, 0}));

   // Row r holds the COLUMNS values that begin at input r, so 2 rows of 3 need 3 + 2 - 1 = 4
   // values, just what the input has.
   ToolboxRig offsets("OffsetMatrix", parameters({{"COLUMNS", intObject(3)}, {"ROWS", intObject(2)}}),
                   {{"INPUT", {floats({1, 2, 3, 4})}}});
   // The reference keeps the matrix object alive while its elements are read below.
   ObjectRef m = offsets.out(0);
   const Matrix<float> &matrix = object_cast<Matrix<float>>(m);
   ASSERT_EQ(matrix.nrows(), 2u);
   ASSERT_EQ(matrix.ncols(), 3u);
   EXPECT_EQ((Frame{matrix(0, 0), matrix(0, 1), matrix(0, 2), matrix(1, 0), matrix(1, 1), matrix(1, 2)}),
             (Frame{1, 2, 3, 2, 3, 4}));
}

// Ranges and indices come from documents and data: none may reach outside a
// frame.
TEST(SelectionNodes, Refusals) {
   auto select = [](int start, int end, const Frame &frame) {
      return applied("Select", parameters({{"START", intObject(start)}, {"END", intObject(end)}}), floats(frame));
   };
   expectRefused([&] { select(1, 5, {10, 11, 12, 13, 14}); }, "Input vector too short");
   expectRefused([&] { select(-1, 2, {10, 11, 12}); }, "START must not be negative");
   // Only START = END + 1 stands for an empty range; 3 is two past 1 and is refused.
   expectRefused([&] { select(3, 1, {10, 11, 12}); }, "START lies more than one past END");

   const ParameterSet four = parameters({{"LENGTH", intObject(4)}});
   // 4 is the first index past a LENGTH of 4. NaN and the values of 1e20 have no int equivalent,
   // and converting them is undefined in C++, so they have to be turned down while still floats.
   for (float index : {4.0f, -1.0f, qnan, 1e20f, -1e20f})
      expectRefused([&] { applied("Index2Vector", four, floats({index})); }, "Index out of range");
   // With a LENGTH of 0 there is no valid index, so even 0 is refused.
   expectRefused([&] { applied("Index2Vector", parameters({{"LENGTH", intObject(0)}}), floats({0})); },
                 "Index out of range");
   expectRefused([&] { applied("Index2Vector", four, floats({})); }, "Input frame is empty");
   expectRefused([] { applied("HistoVect", parameters({{"LENGTH", intObject(3)}}), intObject(3)); },
                 "Index out of range");
   expectRefused([] { applied("HistoVect", parameters({{"LENGTH", intObject(3)}}), intObject(-1)); },
                 "Index out of range");

   // Only builds the rig. The bad sizes below are refused at that point, without a frame being
   // asked for.
   auto offsets = [](int columns, int rows) {
      return ToolboxRig("OffsetMatrix", parameters({{"COLUMNS", intObject(columns)}, {"ROWS", intObject(rows)}}),
                     {{"INPUT", {floats({1, 2, 3})}}});
   };
   expectRefused([&] { offsets(3, -2); }, "ROWS is -2");
   expectRefused([&] { offsets(-3, 2); }, "COLUMNS is -3");
   // Each side is acceptable in sign, but the product is 2^26 = 67108864 elements.
   expectRefused([&] { offsets(1 << 13, 1 << 13); }, "ROWS times COLUMNS is too large");
   // The sizes are valid here, so the failure waits for out(0): 3 values fall short of the 4 that
   // the rows need. The node also writes one line of numbers to stderr, which is captured and
   // compared exactly.
   const std::string said =
       capturedStderr([&] { expectRefused([&] { offsets(3, 2).out(0); }, "Frame too small"); });
   EXPECT_EQ(said, "3 2 3\n");
}
