/*
 * Tests the nodes that convert predictor coefficients to line-spectral pairs and back, along with
 * several small nodes for logarithms, sorting, covariance and the end of a recording. The
 * conversions are checked by a round trip, not against stored values. The covariance and recording
 * nodes carry state from one frame to the next, so their outputs are asked for in rising order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Matrix.h"
#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

using Frame = std::vector<float>;

}  // namespace

TEST(LineSpectralPairs, RoundTripsStableTenthOrderPredictors) {
   for (unsigned seed = 40; seed < 50; ++seed) {
      const Frame a = stablePredictor(10, 0.9f, seed);
      const Frame lsp = applied("LPC2LSP", ParameterSet(), floats(a));
      ASSERT_EQ(lsp.size(), 10u);
      for (std::size_t i = 0; i < lsp.size(); ++i) {
         // The pairs must rise strictly and lie between 0 and pi; for the first one the lower
         // limit is 0.
         EXPECT_GT(lsp[i], i ? lsp[i - 1] : 0.0f) << seed;
         EXPECT_LT(lsp[i], std::numbers::pi_v<float>) << seed;
      }
      const Frame back = applied("LSP2LPC", ParameterSet(), floats(lsp));
      // Ten pairs give eleven coefficients, as the leading 1 is written out.
      ASSERT_EQ(back.size(), 11u);
      EXPECT_EQ(back[0], 1.0f);
      for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(back[i], a[i], 1e-3) << seed << " at " << i;
      const Frame again = applied("LPC2LSP", ParameterSet(), floats(back));
      // Cosines are compared because near 0 and pi a small change in the cosine is a large change
      // in the angle, so a limit on the angles would be uneven.
      for (std::size_t i = 0; i < lsp.size(); ++i)
         EXPECT_NEAR(std::cos(again[i]), std::cos(lsp[i]), 1e-3) << seed << " at " << i;
   }
}

TEST(LineSpectralPairs, UnfoundRootsAndShortInputs) {
   // An order of 1 leaves a constant polynomial: no root, and the pair reads
   // pi rather than whatever the pool held.
   poisonPool(1);
   EXPECT_EQ(applied("LPC2LSP", ParameterSet(), floats({1.0f, 0.5f})), Frame{std::acos(-1.0f)});
   // A lone leading coefficient is order 0: a valid predictor with no pairs, unlike the empty
   // frame below.
   EXPECT_EQ(applied("LPC2LSP", ParameterSet(), floats({1.0f})), Frame{});
   expectRefused([] { applied("LPC2LSP", ParameterSet(), floats({})); }, "Empty predictor");
   // The order is one less than the number of coefficients, so 300 values are order 299.
   expectRefused([] { applied("LPC2LSP", ParameterSet(), floats(Frame(300, 0.0f))); }, "Order 299 outside 0 to 256");
   // Sizes 0 and 1 lie below the accepted range, and 257 is the first above it.
   for (const Frame &lsp : {Frame{}, Frame{1.0f}, Frame(257, 1.0f)})
      expectRefused([&] { applied("LSP2LPC", ParameterSet(), floats(lsp)); }, "Line-spectral pairs: need 2 to 256");
}

TEST(SmallFrameNodes, FLogAndSort) {
   const Frame logs = applied("FLog", ParameterSet(), floats({1.0f, 2.0f, 1.5f, 0.0f}));
   EXPECT_EQ(logs[0], 0.0f);
   EXPECT_NEAR(logs[1], 0.6931472f, 1e-7f);
   EXPECT_NEAR(logs[2], std::log(1.5f), 1e-7f);
   // A float zero has an exponent field of 0, which less the bias of 127 is -127, so the result is
   // the finite -127 ln 2, about -88.03. Floats of that size lie too far apart for the limit of
   // 1e-7 used above.
   EXPECT_NEAR(logs[3], -127 * std::log(2.0), 1e-4);
   EXPECT_EQ(applied("Sort", ParameterSet(), floats({3.0f, -1.0f, 2.0f})), (Frame{-1.0f, 2.0f, 3.0f}));
   EXPECT_EQ(applied("Sort", ParameterSet(), floats({})), Frame{});
}

TEST(CovarianceAccum, UpdatesTheSameMatrixObject) {
   auto *m = new Matrix<float>(2, 2);
   for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) (*m)(i, j) = 0.0f;
   // The reference owns the matrix; m stays usable for reading the elements as long as it lives.
   const ObjectRef matrix(m);
   ToolboxRig rig("CovarianceAccum", ParameterSet(),
               {{"INPUT", {floats({1.0f, 2.0f}), floats({1.0f, 0.0f})}}, {"MATRIX", {matrix}}});
   // The node adds to the matrix it was given and returns that same object, so the caller's matrix
   // changes.
   EXPECT_EQ(rig.out(0).get(), matrix.get());
   // Each frame adds its product with itself: {1, 2} gives 1, 2, 2, 4, and {1, 0} then adds 1 to
   // the first element only.
   EXPECT_EQ((std::vector<float>{(*m)(0, 0), (*m)(0, 1), (*m)(1, 0), (*m)(1, 1)}), (Frame{1, 2, 2, 4}));
   EXPECT_EQ(rig.out(1).get(), matrix.get());
   EXPECT_EQ((std::vector<float>{(*m)(0, 0), (*m)(0, 1), (*m)(1, 0), (*m)(1, 1)}), (Frame{2, 2, 2, 4}));
   expectRefused(
       [] {
          ToolboxRig wrong("CovarianceAccum", ParameterSet(),
                        {{"INPUT", {floats({1, 2, 3})}}, {"MATRIX", {ObjectRef(new Matrix<float>(2, 2))}}});
          wrong.out(0);
       },
       "Covariance matrix must be square and have same size as input vector");
}

TEST(StopRecord, HangoverAndReset) {
   const std::vector<bool> active{false, false, true, false, false, false, true};
   std::vector<ObjectRef> flags;
   for (bool v : active) flags.push_back(boolObject(v));
   ToolboxRig rig("StopRecord", parameters({{"TIMEOUT", intObject(3)}, {"START", intObject(1)}}), {{"INPUT", flags}});
   // The last activity before the stop is at frame 2. Frames 3 and 4 still record, and frame 5,
   // three frames later, reaches TIMEOUT. The stop is final: activity at frame 6 doesn't start the
   // recording again.
   const std::vector<bool> want{true, true, true, true, true, false, false};
   for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(dereference_cast<bool>(rig.out(int(k))), want[k]) << k;
   // Only a reset lifts the stop, after which frame 0 reads true again.
   rig.node().reset();
   EXPECT_TRUE(dereference_cast<bool>(rig.out(0)));
   ToolboxRig at0("StopRecord", parameters({{"TIMEOUT", intObject(0)}}), {{"INPUT", {boolObject(true)}}});
   // With a TIMEOUT of 0 the limit is reached at once, even on an active frame.
   EXPECT_FALSE(dereference_cast<bool>(at0.out(0)));
}
