/*
 * Runs the quantiser nodes inside complete documents and judges them from outside, by exit code,
 * saved frames, printed model and error output. For the application nodes, applyNode feeds a model
 * literal and a few frames to one node and savedFrames reads back what it produced. For the
 * training nodes, trainNode passes a frame list and the test inspects the printed model and the
 * progress lines. Each group has a table of good runs with values worked out by hand and a table
 * of refusals, where the run must fail with a given message and give no result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document_rig.h"

using namespace NV::test;

namespace {

// The two corners are equally far from points with x + y = 10, which gives the cases below an
// exact tie at (5, 5).
const char *kCorners = "<KMeans <means <Vector <Vector 0 0 > <Vector 10 10 > > > <length 2> >";
const char *kSigns = "<KMeans <means <Vector <Vector -1 > <Vector 1 > > > <length 1> >";

// The number of codewords in a printed KMeans or RBF.
int meansIn(const std::string &text) {
   // The search stops at the end of the line that starts the means, so the "<Vector" words of an
   // RBF's inverse variances on a later line are not counted. Four codewords give five matches and
   // -1 + 5 = 4. Without "<means" both positions are npos, the loop does not run and the result is
   // -1.
   const std::size_t start = text.find("<means"), end = text.find('\n', start);
   int n = -1;  // the list's own "<Vector"
   for (std::size_t at = text.find("<Vector", start); at < end; at = text.find("<Vector", at + 1)) n++;
   return n;
}

}  // namespace

TEST(QuantiserNodes, ApplyACodebookFrameByFrame) {
   struct Case {
      const char *type;
      std::vector<Param> params;
      std::string vq;
      std::vector<std::vector<float>> in, out;
   };
   // With unit inverse variances the weighted distance equals the plain one, so this model must
   // give the same classes as the plain codebook with those means.
   const std::string rbf =
       "<RBF <means <Vector <Vector 0 0 > <Vector 10 10 > > > <covar <Vector <Vector 1 1 > <Vector 1 1 > > > "
       "<length 2> >";
   const std::string closeBy =  // distances 0 and ln 3 from (0)
       "<KMeans <means <Vector <Vector 0 > <Vector 1.0481471 > > > <length 1> >";
   // Ties go to the first codeword, so (5, 5) is class 0. VQuantizeDiff quantises the step from
   // its own last output: 0.9 -> 1; 2.2 - 1 = 1.2 -> 1, output 2; 2.0 - 2 = 0 ties -> -1, output
   // 1. VQCloseness normalises e^-distance: 1 and 1/3 become 0.75 and 0.25, while at 1000 both
   // underflow to 0 and the output is zeros, not NaN. VQWeightMeans with weights 1 and 3 gives (0
   // + 6) / 4 = 1.5 and (2 + 12) / 4 = 3.5.
   const Case cases[] = {
       {"VQuantize", {}, kCorners, {{3, 4}, {7, 6}, {5, 5}}, {{0, 0}, {10, 10}, {0, 0}}},
       {"VQClass", {}, kCorners, {{3, 4}, {7, 6}, {5, 5}}, {{0}, {1}, {0}}},
       {"VQClass", {}, rbf, {{3, 4}, {7, 6}}, {{0}, {1}}},
       {"VQuantizeDiff", {{"LENGTH", "int", "1"}}, kSigns, {{0.9f}, {2.2f}, {2.0f}}, {{1}, {2}, {1}}},
       {"VQCloseness", {}, closeBy, {{0}, {1000}}, {{0.75f, 0.25f}, {0, 0}}},
       {"VQWeightMeans", {{"OUTPUTLENGTH", "int", "2"}},
        "<KMeans <means <Vector <Vector 0 2 > <Vector 2 4 > > > <length 2> >", {{1, 1}, {1, 3}}, {{1, 3}, {1.5f, 3.5f}}},
   };
   for (const Case &c : cases) {
      const DocumentRun run = applyNode(c.type, c.params, c.vq, c.in, "INPUT", "VQ");
      EXPECT_EQ(run.exitCode, 0) << c.type;
      const std::vector<std::vector<float>> got = savedFrames(run);
      // The sizes are asserted before the elements are indexed, so a short result ends the test
      // with the run's error output instead of reading past the vectors.
      ASSERT_EQ(got.size(), c.out.size()) << c.type << "\n" << run.err;
      for (std::size_t f = 0; f < got.size(); f++) {
         ASSERT_EQ(got[f].size(), c.out[f].size()) << c.type << " frame " << f;
         for (std::size_t j = 0; j < got[f].size(); j++) EXPECT_NEAR(got[f][j], c.out[f][j], 1e-5) << c.type;
      }
   }
}

TEST(QuantiserNodes, ClosenessOfAnRbfUsesItsWeightedDistances) {
   // Weighted distances 0.5 and 2 from (1): memberships e^-0.5 and e^-2, normalised.
   const DocumentRun run = applyNode(
       "VQCloseness", {},
       "<RBF <means <Vector <Vector 0 > <Vector 3 > > > <covar <Vector <Vector 0.5 > <Vector 0.5 > > > <length 1> >",
       {{1}}, "INPUT", "VQ");
   const std::vector<std::vector<float>> got = savedFrames(run);
   ASSERT_EQ(got.size(), 1u) << run.err;
   // This gives about 0.818 and 0.182. The plain squared distances 1 and 4 would give about 0.953
   // and 0.047, so the test tells the two measures apart.
   const double a = std::exp(-0.5), b = std::exp(-2.0);
   EXPECT_NEAR(got[0][0], a / (a + b), 1e-6);
   EXPECT_NEAR(got[0][1], b / (a + b), 1e-6);
}

TEST(QuantiserNodes, MismatchedWeightsAreReportedAndCutToTheCommonSize) {
   // Three weights meet two means. The mismatch is reported without stopping the run, and the
   // extra weight 7 counts neither in the sum nor in the divisor.
   const DocumentRun run = applyNode("VQWeightMeans", {{"OUTPUTLENGTH", "int", "2"}},
                             "<KMeans <means <Vector <Vector 0 2 > <Vector 2 4 > > > <length 2> >", {{1, 1, 7}}, "INPUT", "VQ");
   EXPECT_NE(run.err.find("sizes don't match in KMeans::weightMeans\n3 2 2 2\n"), std::string::npos) << run.err;
   // (0 + 2) / 2 = 1 and (2 + 4) / 2 = 3 are exact in float, so the frames can be compared without
   // a tolerance.
   ASSERT_EQ(savedFrames(run), (std::vector<std::vector<float>>{{1, 3}}));
}

// What a codebook or frame cannot give is refused, never read.
TEST(QuantiserNodes, RefuseWhatTheyWouldReadPast) {
   struct Case {
      const char *type;
      std::vector<Param> params;
      std::string vq;
      std::vector<float> in;
      const char *message;
   };
   // Some cases have a broken model, others a frame or parameter that does not fit a good one.
   // VQClass and VQCloseness refuse a frame shorter than the codewords, while VQuantize also
   // refuses a longer one. VQuantizeDiff checks three things: LENGTH against its range, the frame
   // against LENGTH, and the frame against the codewords, so {1, 2} with LENGTH 2 passes the first
   // two and fails on kSigns. An MSVQ is not accepted where VQuantize wants a codebook.
   const Case cases[] = {
       {"VQuantize", {}, "<KMeans <means <Vector <Vector 0 0 > <Vector 1 > > > <length 2> >", {1, 1},
        "The codebook's means are not all of length 2"},
       {"VQClass", {}, "<KMeans <means <Vector <Vector 0 > > > <length 4> >", {1, 1, 1, 1},
        "The codebook's means are not all of length 4"},
       {"VQClass", {}, "<KMeans <length 2> >", {1, 1}, "The codebook has no means"},
       {"VQCloseness", {},
        "<RBF <means <Vector <Vector 0 > <Vector 3 > > > <covar <Vector <Vector 1 > > > <length 1> >", {1},
        "The model has fewer inverse variances than means"},
       {"VQClass", {}, kCorners, {1}, "Input frame shorter than the codewords"},
       {"VQCloseness", {}, kCorners, {1}, "Input frame shorter than the codewords"},
       {"VQuantize", {}, kCorners, {1, 2, 3}, "Input frame not of the codewords' length"},
       {"VQuantizeDiff", {{"LENGTH", "int", "2"}}, kSigns, {1, 2}, "Input frame not of the codewords' length"},
       {"VQuantizeDiff", {{"LENGTH", "int", "2"}}, kSigns, {1}, "Input frame not of LENGTH"},
       {"VQuantizeDiff", {{"LENGTH", "int", "0"}}, kSigns, {1}, "LENGTH is 0, outside 1 to 1048576"},
       {"VQWeightMeans", {{"OUTPUTLENGTH", "int", "3"}}, kCorners, {1, 1}, "OUTPUTLENGTH is longer than the codewords"},
       {"VQuantize", {}, "<MSVQ >", {1}, "Cast error"},
   };
   for (const Case &c : cases) {
      const DocumentRun run = applyNode(c.type, c.params, c.vq, {c.in}, "INPUT", "VQ");
      EXPECT_EQ(run.exitCode, 1) << c.type;
      // A refusal must come before the frame is delivered, so nothing may have been saved.
      EXPECT_TRUE(run.saved.empty()) << c.type;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.type << ": " << run.err;
   }
}

TEST(TrainingNodes, TrainModelsOfTheRequestedSize) {
   std::vector<std::vector<float>> grid;
   // Frame 10 is (3, 30 % 11) = (3, 8). The pair repeats after 77 frames, so the 40 points are
   // distinct and outnumber the 16 codewords of the largest case.
   for (int i = 0; i < 40; i++) grid.push_back({static_cast<float>(i % 7), static_cast<float>((i * 3) % 11)});
   const std::string frames = frameList(grid);
   struct Case {
      const char *type;
      std::vector<Param> params;
      int means;
      int splits;  // "iter 1" lines
   };
   // Plain training adds one codeword per split and numbers the splits, so "iter 1" appears once.
   // With BINARY the count means doublings, 4 giving 2^4 = 16 and 2 giving 2^2 = 4, and no "iter"
   // line is written.
   const Case cases[] = {
       {"VQTrain", {{"MEANS", "int", "4"}}, 4, 1},
       {"VQTrain", {{"MEANS", "int", "4"}, {"BINARY", "bool", "true"}}, 16, 0},
       {"RBFTrain", {{"NB_GAUSSIANS", "int", "2"}}, 2, 1},
       {"RBFTrain", {{"NB_GAUSSIANS", "int", "2"}, {"BINARY", "bool", "true"}}, 4, 0},
   };
   for (const Case &c : cases) {
      const DocumentRun run = trainNode(c.type, c.params, frames);
      EXPECT_EQ(run.exitCode, 0) << c.type;
      EXPECT_EQ(meansIn(run.out), c.means) << c.type << "\n" << run.out << run.err;
      EXPECT_EQ(occurrences(run.err, "iter 1\n"), c.splits) << c.type;
      // Searching for the three lines as one string also checks their order and that nothing is
      // written between them.
      EXPECT_NE(run.err.find("getting frames...\ngot frames...\ntraining...\n"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("training complete.\n"), std::string::npos) << run.err;
   }
   const DocumentRun vq = trainNode("VQTrain", {{"MEANS", "int", "4"}}, frames);
   // Going from one codeword to four takes three splits.
   EXPECT_NE(vq.err.find("iter 1\niter 2\niter 3\n"), std::string::npos);
   const DocumentRun rbf = trainNode("RBFTrain", {{"NB_GAUSSIANS", "int", "2"}}, frames);
   EXPECT_EQ(occurrences(rbf.out, "<covar"), 1);

   const DocumentRun msvq = trainNode("MSVQTrain", {{"STAGES", "string", "<Vector 4 4>"}}, frames);
   EXPECT_EQ(occurrences(msvq.out, "<KMeans"), 2) << msvq.out << msvq.err;
   EXPECT_NE(msvq.out.find("<stagesSizes <Vector  4 4 > >"), std::string::npos) << msvq.out;
   // Each stage of four codewords counts its splits from 1 again, so "iter 3" appears once per
   // stage and "iter 4" not at all.
   EXPECT_EQ(occurrences(msvq.err, "iter 3\n"), 2);
   EXPECT_EQ(occurrences(msvq.err, "iter 4\n"), 0);
}

TEST(TrainingNodes, RefuseWhatTheyCannotTrainOn) {
   const std::string two = frameList({{1, 2}, {3, 4}});
   struct Case {
      const char *type;
      std::vector<Param> params;
      std::string frames;
      std::vector<const char *> messages;
   };
   // The first five cases fail on the frames or on a size limit; 40 doublings would ask for 2^40
   // codewords. The last three have a parameter of the wrong form or type, which fails while the
   // node is being built, so both the cause and the constructor's own line must appear.
   const Case cases[] = {
       {"VQTrain", {{"MEANS", "int", "2"}}, "<Vector<ObjectRef> >", {"No frames to train on"}},
       {"MSVQTrain", {{"STAGES", "string", "<Vector 2>"}}, "<Vector<ObjectRef> >", {"No frames to train on"}},
       {"RBFTrain", {{"NB_GAUSSIANS", "int", "2"}}, "<Vector<ObjectRef> >", {"No frames to train on"}},
       {"VQTrain", {{"MEANS", "int", "2"}}, frameList({{1, 2}, {3}}), {"Training frames of unequal lengths"}},
       {"VQTrain", {{"MEANS", "int", "40"}, {"BINARY", "bool", "true"}}, two, {"MEANS is 40, above 16 doublings"}},
       {"MSVQTrain", {{"STAGES", "string", "4 4"}}, two,
        {"STAGES is not a list of stage sizes", "Exception caught in MSVQTrain constructor"}},
       {"MSVQTrain", {{"STAGES", "int", "4"}}, two, {"Cast error", "Exception caught in MSVQTrain constructor"}},
       {"RBFTrain", {{"NB_GAUSSIANS", "float", "2"}}, two, {"Cast error", "Exception caught in RBFTrain constructor"}},
   };
   for (const Case &c : cases) {
      const DocumentRun run = trainNode(c.type, c.params, c.frames);
      EXPECT_EQ(run.exitCode, 1) << c.type;
      // Printed models start with "<", so its absence from standard output shows that not even
      // part of one was written.
      EXPECT_EQ(run.out.find("<"), std::string::npos) << c.type << ": " << run.out;
      for (const char *message : c.messages)
         EXPECT_NE(run.err.find(message), std::string::npos) << c.type << ": " << run.err;
   }
}
