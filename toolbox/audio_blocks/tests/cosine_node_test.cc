/*
 * Runs the DCT, IDCT and MDCT nodes and compares their output with that of the kernel classes
 * called directly on the same frames. The comparison is exact, so a node has to use the same
 * kernel with the same settings. The last test fixes which parameters and frames the nodes refuse,
 * and with what text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp_cosine.h"
#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

ParameterSet lengthOf(int n) { return parameters({{"LENGTH", intObject(n)}}); }

}  // namespace

// Frames longer than LENGTH give their first LENGTH values to the transform.
TEST(CosineNodes, EqualTheKernels) {
   for (int n : {4, 7, 16}) {
      SCOPED_TRACE(n);
      // Three values more than LENGTH: had the node passed them on as a longer transform, the
      // results would differ.
      const std::vector<float> x = noise(n + 3, 1.0f, static_cast<unsigned>(n));
      std::vector<float> fast(n), slow(2), inverse(n);
      dsp::FastDct(n).transform(x, fast);
      dsp::TableDct(n, 2).transform(x, slow);
      dsp::FastIdct(n).transform(x, inverse);
      // FAST is left out here and true in the next call, with the same result expected, so it
      // defaults to true.
      EXPECT_EQ(applied("DCT", lengthOf(n), floats(x)), fast);
      EXPECT_EQ(applied("DCT", parameters({{"LENGTH", intObject(n)}, {"FAST", boolObject(true)}}), floats(x)), fast);
      EXPECT_EQ(applied("DCT",
                        parameters({{"LENGTH", intObject(n)},
                                    {"FAST", boolObject(false)},
                                    {"OUTPUTLENGTH", intObject(2)}}),
                        floats(x)),
                slow);
      EXPECT_EQ(applied("IDCT", lengthOf(n), floats(x)), inverse);
   }
}

// Each output is the transform of the frame and the one before it, so the
// node keeps its frames in order and starts from zeros.
TEST(CosineNodes, MdctCarriesTheFrameBefore) {
   const int n = 8;
   std::vector<ObjectRef> frames;
   std::vector<std::vector<float>> expected;
   // This object remembers the last frame, so the calls must follow the order of t.
   dsp::Mdct reference(n);
   for (unsigned t = 0; t < 4; ++t) {
      const std::vector<float> x = noise(n, 1.0f, t + 1);
      frames.push_back(floats(x));
      expected.emplace_back(n);
      reference.process(x, expected.back());
   }
   ToolboxRig rig("MDCT", lengthOf(n), {{"INPUT", frames}});
   EXPECT_EQ(rig.frame(0), expected[0]);
   EXPECT_EQ(rig.frame(3), expected[3]);  // frames 1 and 2 are computed first
}

TEST(CosineNodes, Refusals) {
   for (const char *type : {"DCT", "IDCT", "MDCT"}) {
      SCOPED_TRACE(type);
      expectRefused([&] { applied(type, lengthOf(8), floats(std::vector<float>(7))); },
                    "Input frame shorter than LENGTH");
      // Here no frame is asked: building the node is enough to be refused.
      expectRefused([&] { ToolboxRig rig(type, lengthOf(0)); }, "LENGTH is 0");
   }
   // FAST is not given, and its default of true already rules out OUTPUTLENGTH.
   const std::string text = thrownText(
       [] { ToolboxRig rig("DCT", parameters({{"LENGTH", intObject(4)}, {"OUTPUTLENGTH", intObject(2)}})); });
   EXPECT_NE(text.find("OUTPUTLENGTH can only be specified if FAST=false"), std::string::npos) << text;
}
