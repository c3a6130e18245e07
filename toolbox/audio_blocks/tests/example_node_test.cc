#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "node_rig.h"

using namespace NV::test;

namespace {

// The frames a bundled example prints, each line read as numbers. Through a
// pipe: the document's Save node reopens /dev/stdout, which must not be a
// file the runner also writes.
std::vector<std::vector<double>> printedFrames(const std::string &document) {
   const std::string command =
       "cd " NORVANE_EXAMPLES_DIR " && NORVANE_ANNOUNCE_ADDRESS=127.0.0.1 " QTVANE_PATH " " + document + " 2>/dev/null";
   FILE *pipe = popen(command.c_str(), "r");
   EXPECT_NE(pipe, nullptr);
   if (!pipe) return {};
   std::string text;
   char chunk[4096];
   for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
   EXPECT_EQ(pclose(pipe), 0) << document;
   std::vector<std::vector<double>> frames;
   std::istringstream lines(text);
   for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("<Vector<float> ", 0), 0u) << line;
      std::istringstream numbers(line.substr(line.find(' ') + 1));
      std::vector<double> frame;
      for (double v; numbers >> v;) frame.push_back(v);
      frames.push_back(frame);
   }
   return frames;
}

// One line per entry of chirp.frames (297), then the runner's print of the
// last frame.
constexpr std::size_t kLines = 298;

}  // namespace

TEST(Examples, MfccPrintsTwentyCoefficientsPerFrame) {
   const auto frames = printedFrames("mfcc.n");
   ASSERT_EQ(frames.size(), kLines);
   for (const auto &frame : frames) {
      ASSERT_EQ(frame.size(), 20u);
      for (double v : frame) ASSERT_TRUE(std::isfinite(v));
   }
   EXPECT_EQ(frames.back(), frames[kLines - 2]);
}

// The loop that runs to the end of the raw file visits the same frames as
// the list of frame times.
TEST(Examples, WholeFileRunsToTheEndOfTheFile) {
   const auto frames = printedFrames("whole-file.n");
   ASSERT_EQ(frames.size(), kLines);
   EXPECT_EQ(frames, printedFrames("mfcc.n"));
}

// Line-spectral pairs increase inside (0, pi); the coefficients less their
// running mean average out near 0, where the first one alone is near 20.
TEST(Examples, LpcPrintsPairsAndMeanNormalisedCoefficients) {
   const auto frames = printedFrames("lpc.n");
   ASSERT_EQ(frames.size(), kLines);
   std::vector<double> sum(20, 0.0);
   for (const auto &frame : frames) {
      ASSERT_EQ(frame.size(), 30u);
      for (double v : frame) ASSERT_TRUE(std::isfinite(v));
      EXPECT_GT(frame[0], 0.0);
      for (int i = 1; i < 10; ++i) EXPECT_GT(frame[i], frame[i - 1]);
      EXPECT_LT(frame[9], std::numbers::pi);
      for (int j = 0; j < 20; ++j) sum[j] += frame[10 + j];
   }
   for (int j = 0; j < 20; ++j) EXPECT_LT(std::abs(sum[j] / kLines), 1.0) << j;
   EXPECT_EQ(frames.back(), frames[kLines - 2]);
}
