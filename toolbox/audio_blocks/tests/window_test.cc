/*
 * Checks the window functions: looking a type up by name, computing its coefficients and
 * multiplying a frame by them. Coefficients are compared with known values to within 1e-7, and bad
 * names, lengths and sizes must be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp_window.h"
#include "nvtest.h"

using namespace NV::dsp;
using NV::test::thrownMessage;

TEST(Window, Coefficients) {
   const struct {
      const char *name;
      int length;
      bool symmetric;
      std::vector<float> want;
   } cases[] = {
       {"HANNING", 5, true, {0, 0.5f, 1, 0.5f, 0}},
       {"HANNING", 5, false, {0, 0.3454915f, 0.9045085f, 0.9045085f, 0.3454915f}},
       {"HAMMING", 3, true, {0.08f, 1, 0.08f}},
       {"HALF_HANNING", 3, true, {1, 0.5f, 0}},
       {"HALF_HANNING2", 3, true, {0, 0.5f, 1}},
       {"HALF_HANNING2", 4, false, {0, 0.1464466f, 0.5f, 0.8535534f}},
       // One point: flat when symmetric (0/0 otherwise), the formula at 0 when periodic.
       {"HANNING", 1, true, {1}},
       {"HALF_HANNING2", 1, true, {1}},
       {"HAMMING", 1, false, {0.08f}},
       {"HALF_HANNING", 1, false, {1}},
       {"HANNING", 0, true, {}},
   };
   for (const auto &c : cases) {
      const std::vector<float> w = makeWindow(windowTypeFromName(c.name), c.length, c.symmetric);
      // Stops on a size mismatch, before the loop could index past `want`.
      ASSERT_EQ(w.size(), c.want.size()) << c.name;
      for (std::size_t i = 0; i < w.size(); ++i)
         EXPECT_NEAR(w[i], c.want[i], 1e-7) << c.name << " " << c.length << " at " << i;
   }
}

TEST(Window, AppliesElementByElement) {
   const std::vector<float> w = makeWindow(WindowType::Hanning, 5, true);
   std::vector<float> out(5);
   applyWindow(std::vector<float>{2, 2, 2, 2, 2}, w, out);
   EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 1, 0}));
}

TEST(Window, Refusals) {
   // Starts with the quote that closes the rejected name in the message.
   const std::string allowed = "'; the names allowed are HANNING, HAMMING, HALF_HANNING or HALF_HANNING2";
   EXPECT_EQ(thrownMessage([] { windowTypeFromName("hanning"); }), "Unknown window type: 'hanning" + allowed);
   EXPECT_EQ(thrownMessage([] { windowTypeFromName("BLACKMAN"); }), "Unknown window type: 'BLACKMAN" + allowed);
   EXPECT_FALSE(thrownMessage([] { makeWindow(WindowType::Hamming, -1, true); }).empty());
   // `frame` is one value short, first as the input and then as the output.
   std::vector<float> w(5), frame(4), out(5);
   EXPECT_FALSE(thrownMessage([&] { applyWindow(frame, w, out); }).empty());
   EXPECT_FALSE(thrownMessage([&] { applyWindow(w, w, frame); }).empty());
}
