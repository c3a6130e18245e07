#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document_rig.h"

using namespace NV::test;

namespace {

// The frames a bundled example prints, each line read as numbers.
std::vector<std::vector<double>> printedFrames(const std::string &document) {
   const DocumentRun run = runRunner(document, NORVANE_TOOLBOX_ROOT, NORVANE_EXAMPLES_DIR);
   EXPECT_EQ(run.exitCode, 0) << document << ": " << run.err;
   std::vector<std::vector<double>> frames;
   std::istringstream lines(run.out);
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

// A one-frame delay feeding an adder: the loop reads the adder's previous
// frame, which the delay asks to be kept.
TEST(Examples, RunningSumAddsEachStepToTheSumBefore) {
   EXPECT_EQ(printedFrames("running-sum.n"),
             (std::vector<std::vector<double>>{{1}, {2}, {3}, {4}, {5}, {5}}));
}

// Loops the example's network cannot run end the run with the node named,
// short of the list's end.
TEST(Examples, LoopsThatCannotRunEndNamingTheNode) {
   const auto edited = [](const std::vector<std::pair<std::string, std::string>> &edits) {
      std::string text = fileContents(NORVANE_EXAMPLES_DIR "/running-sum.n");
      for (const auto &[from, to] : edits) {
         const std::size_t at = text.find(from);
         if (at == std::string::npos)
            ADD_FAILURE() << "no " << from;
         else
            text.replace(at, from.size(), to);
      }
      return text;
   };
   const std::string step = "&lt;Vector&lt;float&gt; 1 1 &gt; ", fiveSteps = step + step + step + step + step;
   const struct {
      const char *what;
      std::string document;
      std::size_t mostPrinted;
      const char *error;
   } cases[] = {
       // A delay of no sample reads the frame being computed.
       {"no delay", edited({{"name=\"DELAY\" type=\"int\" value=\"1\"", "name=\"DELAY\" type=\"int\" value=\"0\""}}),
        0, "Node add: frame 0 of output OUTPUT depends on itself"},
       // Through Sync at half the rate, frame k reads frame k / 2 - 1: ever
       // further back, until the adder no longer keeps it.
       {"half rate",
        edited({{fiveSteps, fiveSteps + fiveSteps + fiveSteps + fiveSteps},
                {"to=\"add\" input=\"INPUT\" />",
                 "to=\"hold\" input=\"INPUT\" />"
                 "<Node name=\"hold\" type=\"Sync\"><Parameter name=\"RATIO\" type=\"float\" value=\"0.5\"/></Node>"
                 "<Link id=\"6\" from=\"hold\" output=\"OUTPUT\" to=\"add\" input=\"INPUT\"/>"}}),
        19, "Node add: Exception caught in BufferedNode::getOutput"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      const std::string path = scratchFile("loop.n");
      std::ofstream(path) << c.document;
      const DocumentRun run = runRunner(path, NORVANE_TOOLBOX_ROOT);
      std::filesystem::remove(path);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_LE(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.mostPrinted) << run.out;
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
   }
}
