/*
 * Runs the DiagGMMScore, DiagGMMSetScore and DiagGMMTrain nodes in whole documents and checks exit
 * code, stderr and results. Scoring cases send mixture text and frames through applyNode and read
 * back one row per frame; training cases send a frame list through trainNode and search the
 * printed mixture. The expected scores follow from the two small mixtures below, so changing their
 * numbers changes the tables too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_rig.h"

using namespace NV::test;

namespace {

// The data hold the mean (1, 2), then after a 0 the factors -0.5 and -0.25 of the squared
// differences, then the constant 3. At (3, 2) that gives 4 * -0.5 + 0 + 3 = 1.
const char *kOne = "<DiagGMM <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25 3> >";
// (3, 2) scores -1 - 1 + 0.5 = -1.5 here.
const char *kTwo = "<DiagGMM <nbGauss 1> <dimensions 2> <data 2 1 0 -1 -1 0.5> >";

}  // namespace

TEST(DiagGMMNodes, ScoreFramesAgainstOneOrManyMixtures) {
   struct Case {
      const char *type;
      std::string gmm;
      std::vector<std::vector<float>> in, out;
   };
   const std::string both = std::string("<Vector<ObjectRef> ") + kOne + " " + kTwo + " >";
   const Case cases[] = {
       {"DiagGMMScore", kOne, {{3, 2}, {1, 2}}, {{1}, {3}}},
       {"DiagGMMSetScore", both, {{3, 2}, {2, 1}}, {{1, -1.5f}, {2.25f, 0.5f}}},
       {"DiagGMMSetScore", "<Vector<ObjectRef> >", {{3, 2}}, {{}}},
   };
   // Frames are compared exactly, which works because the expected scores are short binary
   // fractions, such as -0.5 - 0.25 + 3 = 2.25 for (2, 1) on the first mixture. An empty list
   // still yields a row per frame, with nothing in it.
   for (const Case &c : cases) {
      const DocumentRun run = applyNode(c.type, {}, c.gmm, c.in, "INPUT", "GMM");
      EXPECT_EQ(run.exitCode, 0) << c.type << "\n" << run.err;
      EXPECT_EQ(savedFrames(run), c.out) << c.type;
   }
}

TEST(DiagGMMNodes, RefuseFramesAndListsTheyCannotUse) {
   struct Case {
      const char *type;
      std::vector<Param> params;
      // The two scoring types take their GMM text from this field instead.
      std::string framesText;  // for DiagGMMTrain
      std::vector<float> frame;
      const char *message;
   };
   // Only the second mixture has the wrong dimension, and it holds no Gaussian, so the check must
   // reach every entry, even one with nothing to score.
   const std::string mixed = std::string("<Vector<ObjectRef> ") + kOne + " <DiagGMM <nbGauss 0> <dimensions 3> > >";
   const Case cases[] = {
       {"DiagGMMScore", {}, kOne, {3, 2, 1}, "Dimension mismatch"},
       {"DiagGMMSetScore", {}, mixed, {3, 2}, "Dimension mismatch"},
       {"DiagGMMScore", {}, "<Vector<float> 1 2 >", {3, 2}, "Cast error"},
       {"DiagGMMTrain", {{"SPLIT_LEVELS", "int", "0"}}, "<Vector<ObjectRef> >", {}, "FRAMES holds no frame"},
       {"DiagGMMTrain", {{"SPLIT_LEVELS", "int", "0"}}, frameList({{1, 2}, {3}}), {},
        "A frame of FRAMES is shorter than the first"},
       {"DiagGMMTrain", {{"SPLIT_LEVELS", "int", "31"}}, frameList({{1, 2}}), {}, "SPLIT_LEVELS is 31, outside 0 to 30"},
       {"DiagGMMTrain", {{"SPLIT_LEVELS", "int", "-1"}}, frameList({{1, 2}}), {}, "SPLIT_LEVELS is -1, outside 0 to 30"},
   };
   for (const Case &c : cases) {
      const DocumentRun run = std::string(c.type) == "DiagGMMTrain"
                                  ? trainNode(c.type, c.params, c.framesText)
                                  : applyNode(c.type, c.params, c.framesText, {c.frame}, "INPUT", "GMM");
      EXPECT_EQ(run.exitCode, 1) << c.type << " " << c.message;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.type << "\n" << run.err;
   }
}

TEST(DiagGMMNodes, TrainSplitsLevelByLevel) {
   const DocumentRun flat = trainNode("DiagGMMTrain", {{"SPLIT_LEVELS", "int", "0"}}, frameList({{0, 0}, {2, 4}}));
   ASSERT_EQ(flat.exitCode, 0) << flat.err;
   EXPECT_EQ(occurrences(flat.err, "level "), 0);
   EXPECT_NE(flat.out.find("<nb_gaussians 1>"), std::string::npos) << flat.out;
   // Means 1 and 2, variances 1 and 4 (divisor 2, the number of frames) kept as -1/variance, then
   // -0.5 * ln(1 * 4) = -0.693147 with no 2 pi term.
   EXPECT_NE(flat.out.find("<DiagGMM \n<nbGauss 1>\n<dimensions 2>\n<data 1 2 0 -1 -0.25 -0.693147 \n>"),
             std::string::npos)
       << flat.out;

   std::vector<std::vector<float>> frames;
   // The first coordinate takes eight values 5 apart, with eight frames on each, to suit the 2^3 =
   // 8 Gaussians of three levels.
   for (int f = 0; f < 64; f++) frames.push_back({static_cast<float>(f % 8) * 5, static_cast<float>(f % 3)});
   const DocumentRun split = trainNode("DiagGMMTrain", {{"SPLIT_LEVELS", "int", "3"}}, frameList(frames));
   ASSERT_EQ(split.exitCode, 0) << split.err;
   EXPECT_NE(split.err.find("level 0\nlevel 1\nlevel 2\n"), std::string::npos) << split.err;
   EXPECT_EQ(occurrences(split.err, "level "), 3);
   EXPECT_NE(split.out.find("<nbGauss 8>"), std::string::npos);
   EXPECT_NE(split.out.find("<nb_frames_aligned 64>"), std::string::npos);
}
