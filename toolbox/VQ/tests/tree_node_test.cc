/*
 * Runs the tree, codebook-map and feature-map nodes end to end. A training document prints a
 * model, printedModel cuts its text out of the output, and that text becomes the model input of
 * the matching application node in a second document. Each training test thus also checks that the
 * printed form can be read back. The last test gathers the refusals, where a run must fail with a
 * given message and, for application nodes, save nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_rig.h"
#include "plugin.h"

using namespace NV;
using namespace NV::test;

namespace {

// The model a training run printed, from its type word on.
std::string printedModel(const DocumentRun &run, const std::string &type) {
   // Training may print other text before the model, such as the LEAF lines of MMITrain, so the
   // output cannot be used as it stands.
   const std::size_t at = run.out.find("<" + type);
   EXPECT_NE(at, std::string::npos) << run.out << run.err;
   // The failed expectation above does not stop the test, and substr(npos) would throw, so a
   // missing model becomes an empty string.
   return at == std::string::npos ? "" : run.out.substr(at);
}

// With a single codeword any frame of length 1 falls into class 0, which makes the trained maps
// easy to predict.
const char *kOneMean = "<KMeans <means <Vector <Vector 0 > > > <length 1> >";

}  // namespace

TEST(TreeNodes, MMITrainNumbersLeavesLeftToRightAndMMIScoreGivesThem) {
   // Class k sits at k: each of the eight leaves holds one class.
   std::string classes = "<Vector<ObjectRef>";
   std::vector<std::vector<float>> probes;
   for (int k = 0; k < 8; k++) {
      // Class 3 has the frames 3.0 and 3.1, and its probe 3.05 lies between them, well away from
      // the neighbouring classes.
      classes += " " + frameList({{static_cast<float>(k)}, {k + 0.1f}});
      probes.push_back({k + 0.05f});
   }
   classes += " >";
   // Three levels give 2^3 = 8 leaves, one for each class.
   const DocumentRun train = trainNode("MMITrain", {{"LEVELS", "int", "3"}}, classes);
   EXPECT_EQ(train.exitCode, 0) << train.err;
   // Each leaf reports two patterns, the two frames of one class, so no split has cut a class
   // apart.
   EXPECT_NE(train.out.find("LEAF: 2\nLEAF: 2\nLEAF: 2\nLEAF: 2\nLEAF: 2\nLEAF: 2\nLEAF: 2\nLEAF: 2\n"),
             std::string::npos)
       << train.out;
   const std::string tree = printedModel(train, "Cell");
   for (int k = 0; k < 8; k++) EXPECT_NE(tree.find("<cellID " + std::to_string(k) + ">"), std::string::npos) << k;

   const DocumentRun score = applyNode("MMIScore", {}, tree, probes, "FRAMES", "MMI");
   EXPECT_EQ(score.exitCode, 0) << score.err;
   ASSERT_EQ(score.saved.size(), 8u) << score.err;
   // Leaves are numbered from left to right, here in order of rising value, so the leaf number
   // that comes out equals the class that went in.
   for (int k = 0; k < 8; k++) EXPECT_EQ(numbersIn(score.saved[k]), std::vector<float>{float(k)}) << score.saved[k];
}

// Its class fed back as its frames: refused by name, not pulled without end.
TEST(TreeNodes, AnMMIScoreFedByItselfIsRefusedNamingTheNode) {
   EXPECT_NE(selfFedFailure("MMIScore", ParameterSet(), 2).find("Node node: frame 2 of output OUTPUT depends on itself"),
             std::string::npos);
}

TEST(TreeNodes, CMTrainMapsClassesToMeanOutputsAndCMCalcAppliesThem) {
   // Both inputs fall into class 0, so the map holds the mean of their outputs: (1 + 3) / 2 = 2
   // and (2 + 4) / 2 = 3.
   const DocumentRun train = trainNodeOn(
       "CMTrain", {},
       {{"VQ", kOneMean}, {"TRAIN_IN", frameList({{0}, {0}})}, {"TRAIN_OUT", frameList({{1, 2}, {3, 4}})}});
   EXPECT_EQ(train.exitCode, 0) << train.err;
   EXPECT_NE(train.err.find("length is: 2\ncodebook map dist = 1\n"), std::string::npos) << train.err;
   const std::string map = printedModel(train, "CodebookMap");
   EXPECT_NE(map.find("<mapOut <Vector  <Vector  2 3 >  > >"), std::string::npos) << map;

   // An OUTPUTLENGTH below the map's 2 delivers just the first value. 5 and -5 share the one
   // class, so both give 2.
   const DocumentRun calc = applyNode("CMCalc", {{"OUTPUTLENGTH", "int", "1"}}, map, {{5}, {-5}}, "INPUT", "CM");
   EXPECT_EQ(calc.exitCode, 0) << calc.err;
   EXPECT_EQ(savedFrames(calc), (std::vector<std::vector<float>>{{2}, {2}}));
}

TEST(TreeNodes, FMapTrainKeepsTheNearestOutputAndFMapCalcAppliesIt) {
   // With LEVELS 0 the tree is a single leaf. The mean of its outputs is (4, 4), at squared
   // distances 32, 8 and 72 from them, so (2, 2) is kept: an output that really occurred, not the
   // mean itself.
   const DocumentRun train =
       trainNodeOn("FMapTrain", {{"LEVELS", "int", "0"}},
                   {{"TRAIN_IN", frameList({{0}, {1}, {2}})}, {"TRAIN_OUT", frameList({{0, 0}, {2, 2}, {10, 10}})}});
   EXPECT_EQ(train.exitCode, 0) << train.err;
   EXPECT_NE(train.err.find("getOutput in FMapTrain\ninputs calculated\ninputs converted\n"), std::string::npos);
   const std::string map = printedModel(train, "FeatureMap");
   EXPECT_NE(map.find("<mapData <Vector  2 2 > >"), std::string::npos) << map;

   // The tree was trained on frames of length 1; a longer input frame is accepted.
   const DocumentRun calc = applyNode("FMapCalc", {}, map, {{7, 7, 7}}, "INPUT", "FMAP");
   EXPECT_EQ(calc.exitCode, 0) << calc.err;
   EXPECT_EQ(savedFrames(calc), (std::vector<std::vector<float>>{{2, 2}}));
}

// What the nodes cannot train on or apply is refused, never read past.
TEST(TreeNodes, RefuseWhatTheyWouldReadPast) {
   const std::string two = frameList({{1, 2}, {3, 4}});
   struct TrainCase {
      const char *type;
      std::vector<Param> params;
      std::vector<std::pair<std::string, std::string>> inputs;
      const char *message;
   };
   const std::vector<Param> levels{{"LEVELS", "int", "1"}};
   // For MMITrain and FMapTrain the first frame sets the length the later ones must reach, as it
   // does for TRAIN_OUT of CMTrain; its TRAIN_IN has to reach the codebook's length, here 1. The
   // two empty lists have equal counts, so they pass the "fewer frames" check and need the
   // separate refusal of an empty TRAIN_OUT. LEVELS 21 would ask for 2^21 leaves.
   const TrainCase trainCases[] = {
       {"MMITrain", levels, {{"FRAMES", "<Vector<ObjectRef> >"}}, "No class to train on"},
       {"MMITrain", levels, {{"FRAMES", "<Vector<ObjectRef> <Vector<ObjectRef> > >"}}, "class 0 holds no frame"},
       {"MMITrain", levels, {{"FRAMES", "<Vector<ObjectRef> " + two + " " + frameList({{1}}) + " >"}},
        "A frame of class 1 is shorter than 2"},
       {"MMITrain", {{"LEVELS", "int", "21"}}, {{"FRAMES", "<Vector<ObjectRef> " + two + " >"}}, "LEVELS is 21, above 20"},
       {"CMTrain", {}, {{"VQ", kOneMean}, {"TRAIN_IN", frameList({{0}})}, {"TRAIN_OUT", "<Vector<ObjectRef> >"}},
        "TRAIN_OUT holds fewer frames than TRAIN_IN"},
       {"CMTrain", {}, {{"VQ", kOneMean}, {"TRAIN_IN", "<Vector<ObjectRef> >"}, {"TRAIN_OUT", "<Vector<ObjectRef> >"}},
        "TRAIN_OUT holds no frame"},
       {"CMTrain", {}, {{"VQ", kOneMean}, {"TRAIN_IN", frameList({{0}, {0}})}, {"TRAIN_OUT", frameList({{1, 2}, {3}})}},
        "A frame of TRAIN_OUT is shorter than 2"},
       {"CMTrain", {}, {{"VQ", kOneMean}, {"TRAIN_IN", frameList({{}})}, {"TRAIN_OUT", frameList({{1}})}},
        "A frame of TRAIN_IN is shorter than 1"},
       {"CMTrain", {}, {{"VQ", "<KMeans <length 1> >"}, {"TRAIN_IN", two}, {"TRAIN_OUT", two}},
        "The codebook has no means"},
       {"FMapTrain", levels, {{"TRAIN_IN", "<Vector<ObjectRef> >"}, {"TRAIN_OUT", two}}, "TRAIN_IN holds no frame"},
       {"FMapTrain", levels, {{"TRAIN_IN", two}, {"TRAIN_OUT", frameList({{1}})}},
        "TRAIN_OUT holds fewer frames than TRAIN_IN"},
       {"FMapTrain", levels, {{"TRAIN_IN", frameList({{1, 2}, {3}})}, {"TRAIN_OUT", two}},
        "A frame of TRAIN_IN is shorter than 2"},
   };
   for (const TrainCase &c : trainCases) {
      const DocumentRun run = trainNodeOn(c.type, c.params, c.inputs);
      EXPECT_EQ(run.exitCode, 1) << c.type << " " << c.message;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.type << ": " << run.err;
   }

   // A tree that is just one leaf still states its dimension, so a frame of one value is refused
   // although no split would look at it.
   const std::string leaf = "<Cell <dimension 2> <terminal 1> <cellID 0> >";
   // One codeword of length 1 mapped to an output of two values, which makes OUTPUTLENGTH 3 too
   // long and an empty frame too short.
   const std::string map = "<CodebookMap <mapIn " + std::string(kOneMean) + "> <mapOut <Vector <Vector 1 2 > > > >";
   struct ApplyCase {
      const char *type;
      std::vector<Param> params;
      std::string model;
      const char *frameInput, *modelInput;
      std::vector<float> frame;
      const char *message;
   };
   // The two messages that name readFrom come from parsing the model text, before any frame is
   // used. The others concern models that parse, and appear when the node compares the frame,
   // OUTPUTLENGTH or the missing quantiser with what the model offers.
   const ApplyCase applyCases[] = {
       {"MMIScore", {}, leaf, "FRAMES", "MMI", {1}, "Frame shorter than the tree's dimension"},
       {"MMIScore", {}, "<Cell <dimension 1> <terminal 0> >", "FRAMES", "MMI", {1},
        "Cell::readFrom : internal node without both children"},
       {"CMCalc", {{"OUTPUTLENGTH", "int", "3"}}, map, "INPUT", "CM", {1}, "OUTPUTLENGTH is 3, beyond the map's 2"},
       {"CMCalc", {{"OUTPUTLENGTH", "int", "1"}}, "<CodebookMap >", "INPUT", "CM", {1}, "The map has no quantiser"},
       {"CMCalc", {{"OUTPUTLENGTH", "int", "1"}}, map, "INPUT", "CM", {}, "Input frame shorter than the quantiser's"},
       {"FMapCalc", {}, "<FeatureMap <inDimension 3> <outDimension 1> <mapData <Vector 4 > > >", "INPUT", "FMAP",
        {1, 2}, "Input frame shorter than the tree's input dimension"},
       {"FMapCalc", {}, "<FeatureMap <outDimension 2> <mapData <Vector 4 > > >", "INPUT", "FMAP", {1},
        "FeatureMap::readFrom : mapData shorter than outDimension"},
   };
   for (const ApplyCase &c : applyCases) {
      const DocumentRun run = applyNode(c.type, c.params, c.model, {c.frame}, c.frameInput, c.modelInput);
      EXPECT_EQ(run.exitCode, 1) << c.type << " " << c.message;
      // The check must come before the output is produced, so no frame may have been saved.
      EXPECT_TRUE(run.saved.empty()) << c.type;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.type << ": " << run.err;
   }
}
