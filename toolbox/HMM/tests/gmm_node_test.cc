// The mixture nodes in documents run by the runner, and AdaptMAP and GMMScore
// driven directly where object identity and pulls matter.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Vector.h"
#include "DiagGMM.h"
#include "clustered_frames.h"
#include "doc_recipes.h"
#include "document_rig.h"
#include "gmm_fixtures.h"
#include "net_types.h"
#include "plugin.h"

using namespace NV;
using namespace NV::test;

namespace {

constexpr int kDim = 12;

// The frames reach the trainer through the link from Load, and the trained mixture is the
// network's output. Each level doubles the Gaussians, so levels = 2 ends with 4.
std::string loadAndTrain(const std::string &framesFile, int levels) {
   return "<Network name=\"MAIN\" type=\"plain\">"
          "<Node name=\"load\" type=\"Load\">" + paramsXml({{"FILENAME", "string", framesFile}}) + "</Node>"
          "<Node name=\"train\" type=\"GMMTrain\">" + paramsXml({{"SPLIT_LEVELS", "int", std::to_string(levels)}}) +
          "</Node><Link id=\"1\" from=\"load\" output=\"OUTPUT\" to=\"train\" input=\"FRAMES\"/>"
          "<NetTerminal kind=\"output\" node=\"train\" terminal=\"OUTPUT\" name=\"OUTPUT\"/></Network>";
}

// The value of "<key N>" in a printed mixture.
long itemValue(const std::string &text, const std::string &key) {
   // The space after the key keeps "dimension" from matching "<dimensions". The first match
   // counts, so "mode" gives the mixture's own mode as long as that is printed before those of its
   // Gaussians. A missing key gives -1.
   const std::size_t at = text.find("<" + key + " ");
   return at == std::string::npos ? -1 : std::stol(text.substr(at + key.size() + 2));
}

// ASSERT_FALSE needs a void function and returns only from this one, so a caller carries on after
// a failure. Tests call this before they parse object text in their own process.
void loadToolbox() { ASSERT_FALSE(toolboxTypes().empty()); }

// Equal weights, with the second Gaussian four times as tight along the first axis, so the
// log-determinant counts as well as the distance.
const std::vector<Component> kPair = {{{0, 0}, {1, 1}, std::log(0.5)}, {{4, 0}, {4, 1}, std::log(0.5)}};

// A mixture still in accumulate mode cannot score.
const char *kAccumulating =
    "<GMM <nb_gaussians 1> <dimensions 2> <apriori <Vector 0 > > <gaussians <Vector <Gaussian <mean <Mean "
    "<dimension 2> <data 0 0> > > <covariance <DiagonalCovariance <dimension 2> <data 0 0> > > > > > >";

}  // namespace

TEST(GMMTrainNode, GrowsFourGaussiansThatReadBack) {
   const std::string framesFile = scratchFile("frames.txt");
   // The temporary stream is closed at the end of this statement, so the file is complete before
   // the document loads it.
   std::ofstream(framesFile) << frameList(clusteredFrames(1000, kDim, 4, {10, 1, 1, 3}).rows());
   const DocumentRun run = runDocument(loadAndTrain(framesFile, 2));
   // Removed before the first assertion, so that a failed run leaves no file behind.
   std::filesystem::remove(framesFile);
   ASSERT_EQ(run.exitCode, 0) << run.err;
   EXPECT_NE(run.err.find("*******  0  *******\n*******  1  *******\n"), std::string::npos) << run.err;
   const std::string text = run.out.substr(run.out.find("<GMM"));
   EXPECT_EQ(itemValue(text, "nb_gaussians"), 4);
   EXPECT_EQ(itemValue(text, "mode"), 0);
   EXPECT_EQ(itemValue(text, "dimensions"), kDim);
   EXPECT_EQ(itemValue(text, "nb_frames_aligned"), 1000);

   // Read back by the generic reader, the mixture prints the same text.
   loadToolbox();
   // Cuts off whatever the run printed after the mixture's last closing bracket but keeps the
   // newline, which print is expected to give back as well.
   std::string once = text.substr(0, text.rfind(">\n") + 2);
   EXPECT_EQ(print(parse(once)), once);

   // Saved, it serves another document.
   const DocumentRun score = applyNode("GMMScore", {}, once, {{10, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0}}, "FRAMES", "GMM");
   ASSERT_EQ(score.exitCode, 0) << score.err;
   ASSERT_EQ(score.saved.size(), 1u);
   EXPECT_TRUE(std::isfinite(numbersIn(score.saved[0]).at(0))) << score.saved[0];
}

TEST(GMMScoreNode, StreamsMinusTheBestScore) {
   const std::vector<std::vector<float>> frames = {{3, 1}, {-3, 0}, {4, 0}};
   const DocumentRun run = applyNode("GMMScore", {}, mixtureText(kPair), frames, "FRAMES", "GMM");
   ASSERT_EQ(run.exitCode, 0) << run.err;
   const double l4 = 0.5 * std::log(4.0), lw = std::log(0.5);
   // The cost of a Gaussian is the weighted squared distance minus half the log of the inverse
   // variances' product minus the log weight; the output is minus the lowest cost. At (3, 1) the
   // first costs 10 + 0.693 and the second 4 + 1 - 0.693 + 0.693 = 5, so the output is -5.
   const double expected[] = {-(4 + 1 - l4 - lw), -(9 - lw), -(0 - l4 - lw)};
   ASSERT_EQ(run.saved.size(), 3u);
   for (int i = 0; i < 3; i++) EXPECT_NEAR(numbersIn(run.saved[i]).at(0), expected[i], 1e-5) << run.saved[i];

   // A frame on the mean of a unit Gaussian of weight 1 scores minus zero.
   const DocumentRun zero = applyNode("GMMScore", {}, mixtureText({{{1, 2}, {1, 1}, 0}}), {{1, 2}}, "FRAMES", "GMM");
   ASSERT_EQ(zero.saved.size(), 1u);
   // The text is compared because -0 equals 0 as a number, which would hide whether the sign was
   // applied.
   EXPECT_EQ(zero.saved[0], "<float -0 >");
}

TEST(GMMScoreNode, KeepsOnlyTheLatestFrame) {
   loadToolbox();
   OneNodeRig rig("GMMScore", ParameterSet(), {{"GMM", {parse(mixtureText(kPair))}}, {"FRAMES", {floats({3, 1})}}});
   // Holding the reference keeps the first result alive, so the equal address below means the same
   // object and not reused memory.
   ObjectRef first = rig.out(5);
   EXPECT_EQ(rig.out(5).get(), first.get());
   EXPECT_EQ(rig.source("FRAMES").pulls(), 1);
   // Dropping the kept result makes the same count compute again, hence the second pull of FRAMES.
   rig.reset();
   rig.out(5);
   EXPECT_EQ(rig.source("FRAMES").pulls(), 2);
   rig.out(6);
   // The mixture is pulled once for each computed frame: count 5, count 5 after the reset, and
   // count 6. The repeated request for count 5 adds none.
   EXPECT_EQ(rig.source("GMM").pulls(), 3);
}

TEST(AdaptMAPNode, AdaptsTheVeryObjectItReceives) {
   loadToolbox();
   ObjectRef gmm = parse(mixtureText(kPair));
   // At (1, 0.5) the first Gaussian costs about 1.94 and the second over 36, so all fifteen frames
   // go to the first and the second is reported as without data.
   std::vector<std::vector<float>> values(15, {1, 0.5f});
   ObjectRef list(new Vector<ObjectRef>);
   for (const auto &v : values) object_cast<Vector<ObjectRef>>(list).push_back(floats(v));
   OneNodeRig rig("AdaptMAP", ParameterSet(), {{"FRAMES", {list}}, {"GMM", {gmm}}});
   std::string err;
   ObjectRef out;
   err = capturedStderr([&] { out = rig.out(0); });
   // The adapted mixture is the input object itself, so anyone else holding it sees the new means;
   // the check on print(gmm) below relies on this.
   EXPECT_EQ(out.get(), gmm.get());
   EXPECT_EQ(err, "no data for gaussian 1\n");
   // Fifteen frames at (1, 0.5) move mean 0 halfway.
   EXPECT_NE(print(gmm).find("<data 0.5 0.25> >"), std::string::npos) << print(gmm);
}

TEST(AdaptMAPNode, RunsInADocument) {
   const DocumentRun run = trainNodeOn("AdaptMAP", {}, {{"FRAMES", frameList({{1, 0.5f}, {1, 0.5f}, {5, 0}})},
                                                        {"GMM", mixtureText(kPair)}});
   ASSERT_EQ(run.exitCode, 0) << run.err;
   // Two frames of 15 + 2 to Gaussian 0, one of 15 + 1 to Gaussian 1.
   EXPECT_NE(run.out.find("<data 0.117647 0.0588235> >"), std::string::npos) << run.out;
   // The old mean counts as 15 frames: (15 * 4 + 5) / 16 = 4.0625 here, and (15 * 0 + 2 * 1) / 17
   // = 0.117647 above.
   EXPECT_NE(run.out.find("<data 4.0625 0> >"), std::string::npos) << run.out;
}

TEST(MixtureNodes, RefuseFramesThatDoNotFit) {
   // The same message serves training, where the first frame sets the 2, and scoring and
   // adaptation, where the mixture does.
   const std::string shortFrame = "A frame of 1 values is shorter than the model's 2";
   // The documents run while this array is being filled, so all of them have finished before the
   // first check.
   const struct {
      DocumentRun run;
      std::string message;
   } cases[] = {
       {trainNode("GMMTrain", {{"SPLIT_LEVELS", "int", "1"}}, "<Vector<ObjectRef> >"),
        "GMMTrain: FRAMES holds no frame"},
       {trainNode("GMMTrain", {{"SPLIT_LEVELS", "int", "1"}}, frameList({{1, 2}, {3}})), shortFrame},
       {trainNode("GMMTrain", {{"SPLIT_LEVELS", "int", "17"}}, frameList({{1, 2}})), "SPLIT_LEVELS is 17, above 16"},
       {applyNode("GMMScore", {}, mixtureText(kPair), {{1}}, "FRAMES", "GMM"), shortFrame},
       {trainNodeOn("AdaptMAP", {}, {{"FRAMES", frameList({{1}})}, {"GMM", mixtureText(kPair)}}), shortFrame},
       {applyNode("GMMScore", {}, kAccumulating, {{1, 2}}, "FRAMES", "GMM"),
        "DiagonalCovariance::mahalanobisDistance"},
   };
   for (const auto &c : cases) {
      EXPECT_EQ(c.run.exitCode, 1) << c.message;
      EXPECT_NE(c.run.err.find(c.message), std::string::npos) << c.run.err;
   }
}

// The documented recipes give what GMMScore and DiagGMMScore output, the
// latter on the packed form of the same mixture.
TEST(MixtureNodes, ScoresAreTheDocumentedOnes) {
   const std::vector<Component> three = {{{0, 0, 1}, {1, 2, 0.5}, std::log(0.2)},
                                         {{2, -1, 0}, {0.25, 1, 4}, std::log(0.3)},
                                         {{-1, 3, 2}, {2, 0.5, 1}, std::log(0.5)}};
   const std::vector<std::vector<float>> frames = {{0.5f, 0, 1}, {2, -1.5f, 0.25f}, {-1, 2, 2}, {6, 6, -4}};
   loadToolbox();
   RCPtr<GMM> gmm = mixture(three);
   // The packed form comes from the same text that GMMScore reads, so a difference between the two
   // nodes can't come from different parameters.
   const ObjectRef packed(gmm->createDiagGMM());
   const DocumentRun plain = applyNode("GMMScore", {}, mixtureText(three), frames, "FRAMES", "GMM");
   const DocumentRun diag = applyNode("DiagGMMScore", {}, print(packed), frames, "INPUT", "GMM");
   ASSERT_EQ(plain.exitCode, 0) << plain.err;
   ASSERT_EQ(diag.exitCode, 0) << diag.err;

   // The recipe takes plain weights and variances, while Component holds log weights and inverse
   // variances, so both are converted. Means and variances are laid out one component after
   // another, to match reshape(3, 3).
   std::vector<double> w, mu, var;
   for (const Component &c : three) {
      w.push_back(std::exp(c.logWeight));
      mu.insert(mu.end(), c.mean.begin(), c.mean.end());
      for (double inverse : c.inverse) var.push_back(1 / inverse);
   }
   std::vector<float> x;
   for (const std::vector<float> &f : frames) x.insert(x.end(), f.begin(), f.end());
   // The script sets w, mu, var and x under the names the recipe uses, runs it once per frame and
   // prints two numbers each time, so frame f has its results at 2 * f and 2 * f + 1. For the
   // first frame the first Gaussian is best: 0.25 - ln(0.2) = 1.859, a score of -1.859.
   const std::vector<double> want = recipeOutput(
       "GMMScore and DiagGMMScore", "w = np.array(" + pythonList(w) + ")\nmu = np.array(" + pythonList(mu) +
                                        ").reshape(3, 3)\nvar = np.array(" + pythonList(var) +
                                        ").reshape(3, 3)\nfor x in np.array(" + pythonList(x) +
                                        ").reshape(-1, 3):\n    exec(recipe)\n    print(score, halved)");
   // The sizes are asserted before the loop because it indexes all three lists by frame.
   ASSERT_EQ(want.size(), 2 * frames.size());
   ASSERT_EQ(plain.saved.size(), frames.size());
   ASSERT_EQ(diag.saved.size(), frames.size());
   for (std::size_t f = 0; f < frames.size(); f++) {
      const double score = want[2 * f];
      // Both of the recipe's results are doubles from one script and must agree closely; the
      // nodes' scores pass through float and printed text, so they get the wider 1e-5.
      EXPECT_NEAR(score, want[2 * f + 1], 1e-9 * (1 + std::abs(score))) << f;
      EXPECT_NEAR(numbersIn(plain.saved[f]).at(0), score, 1e-5 * (1 + std::abs(score))) << f;
      EXPECT_NEAR(numbersIn(diag.saved[f]).at(0), score, 1e-5 * (1 + std::abs(score))) << f;
   }
}
