/*
 * Runs the TransMatrix and MarkovProb nodes in small documents and checks their numbers and their
 * error messages. TransMatrix turns a sequence of state labels into transition probabilities, read
 * back from the printed matrix. MarkovProb filters per-frame likelihoods through such a matrix,
 * and its output is read from the saved lines. In both, a column is the state left and a row the
 * state entered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_rig.h"

using namespace NV::test;

namespace {

// The entries of the matrix the run printed, row by row (NaN included).
std::vector<float> matrixEntries(const std::string &out) {
   // strtof skips white space and line breaks and also reads NaN; the closing bracket stops it,
   // leaving end equal to at. Output without a matrix gives an empty list, which the caller's size
   // check catches.
   std::vector<float> values;
   const std::size_t start = out.find("<data");
   if (start == std::string::npos) return values;
   const char *at = out.c_str() + start + 5;
   for (char *end = nullptr;; at = end) {
      const float v = std::strtof(at, &end);
      if (end == at) break;
      values.push_back(v);
   }
   return values;
}

std::vector<std::vector<float>> states(const std::vector<float> &labels) {
   std::vector<std::vector<float>> steps;
   // The label is the first entry of a step; the 7 is an extra entry that must not affect the
   // counts.
   for (float s : labels) steps.push_back({s, 7});
   return steps;
}

const float kNaN = std::nanf("");

}  // namespace

TEST(MarkovNodes, TransitionCountsWithThreshold) {
   struct Case {
      std::vector<float> labels;
      std::vector<Param> params;
      std::vector<float> matrix;  // row by row, NaN where a state was never left
   };
   // In the second case state 0 is left four times, three times to itself and once to state 1,
   // giving 0.75 and 0.25. The threshold lifts 0.25 to 0.3 and the column is not rescaled, so it
   // sums to 1.05. A state never left gives a column of NaN, which the threshold does not replace.
   const Case cases[] = {
       {{0, 0, 1, 1, 0}, {}, {0.5f, 0.5f, 0.5f, 0.5f}},
       {{0, 0, 0, 0, 1, 1, 0}, {{"THRESHOLD", "float", "0.3"}}, {0.75f, 0.5f, 0.3f, 0.5f}},
       {{0, 0, 0}, {}, {1, kNaN, 0, kNaN}},
       {{1.7f}, {{"THRESHOLD", "float", "0.3"}}, {kNaN, kNaN, kNaN, kNaN}},
       {{}, {}, {kNaN, kNaN, kNaN, kNaN}},
   };
   for (const Case &c : cases) {
      std::vector<Param> params = c.params;
      params.push_back({"NB_STATES", "int", "2"});
      const DocumentRun run = trainNodeOn("TransMatrix", params, {{"INPUT", frameList(states(c.labels))}});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::vector<float> got = matrixEntries(run.out);
      ASSERT_EQ(got.size(), c.matrix.size()) << run.out;
      for (std::size_t i = 0; i < got.size(); i++) {
         // NaN compares unequal even to itself, so these entries need their own test.
         if (std::isnan(c.matrix[i])) EXPECT_TRUE(std::isnan(got[i])) << i << "\n" << run.out;
         else EXPECT_FLOAT_EQ(got[i], c.matrix[i]) << i << "\n" << run.out;
      }
   }
}

TEST(MarkovNodes, TransitionCountsRefuseStatesOutsideTheMatrix) {
   // With two states only 0 and 1 are valid, so the cases cover a label above the range, one below
   // it and a step with no entries.
   const std::pair<std::vector<std::vector<float>>, const char *> cases[] = {
       {states({0, 2, 1}), "State 2.000000 at step 1 is outside 0 to 1"},
       {states({0, -1}), "State -1.000000 at step 1 is outside 0 to 1"},
       {{{0}, {}, {1}}, "Step 1 holds no state"},
   };
   for (const auto &[steps, message] : cases) {
      const DocumentRun run = trainNodeOn("TransMatrix", {{"NB_STATES", "int", "2"}}, {{"INPUT", frameList(steps)}});
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
   }
   // The number of states sizes the matrix.
   const DocumentRun huge = trainNodeOn("TransMatrix", {{"NB_STATES", "int", "100000"}}, {{"INPUT", frameList({{0}})}});
   EXPECT_EQ(huge.exitCode, 1);
   EXPECT_NE(huge.err.find("NB_STATES is 100000, outside 0 to 4096"), std::string::npos) << huge.err;
}

TEST(MarkovNodes, FilteredStateProbabilities) {
   struct Case {
      std::string matrix;
      std::vector<std::vector<float>> likelihoods, probs;
   };
   const std::string sticky = "<Matrix<float> <rows 2> <cols 2> <data 0.9 0.2 0.1 0.8 > >";
   const std::string three = "<Matrix<float> <rows 3> <cols 3> <data 1 0 0 0 1 0 0 0 1 > >";
   // The first frame is only normalised: 0.2 and 0.6 become 0.25 and 0.75. The second is predicted
   // through the matrix, 0.9 * 0.25 + 0.2 * 0.75 = 0.375 and 0.1 * 0.25 + 0.8 * 0.75 = 0.625, then
   // weighted by its likelihoods of 1. In the last case the fallback of 0.1 keeps each state
   // possible, so the next frame can still settle on state 0.
   const Case cases[] = {
       {sticky, {{0.2f, 0.6f}, {1, 1}}, {{0.25f, 0.75f}, {0.375f, 0.625f}}},
       // No state explains a frame: every state gets 0.1, whatever their number.
       {sticky, {{0, 0}, {0, 0}}, {{0.1f, 0.1f}, {0.1f, 0.1f}}},
       {three, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {{0.1f, 0.1f, 0.1f}, {1, 0, 0}, {0.1f, 0.1f, 0.1f}}},
   };
   for (const Case &c : cases) {
      const DocumentRun run = applyNode("MarkovProb", {}, c.matrix, c.likelihoods, "INPUT", "MATRIX");
      ASSERT_EQ(run.exitCode, 0) << run.err;
      std::vector<std::vector<float>> got;
      for (const std::string &line : run.saved) got.push_back(numbersIn(line));
      ASSERT_EQ(got.size(), c.probs.size());
      for (std::size_t f = 0; f < got.size(); f++)
         for (std::size_t i = 0; i < got[f].size(); i++) EXPECT_NEAR(got[f][i], c.probs[f][i], 1e-6) << f << " " << i;
   }
}

TEST(MarkovNodes, FilteringRefusesAMatrixOfAnotherSize) {
   // The frames have two entries. The first matrix is square but too large, the second has the
   // right number of rows and one column too many, so checking rows alone would not be enough.
   for (const char *matrix : {"<Matrix<float> <rows 3> <cols 3> <data 1 0 0 0 1 0 0 0 1 > >",
                              "<Matrix<float> <rows 2> <cols 3> <data 1 0 0 0 1 0 > >"}) {
      const DocumentRun run = applyNode("MarkovProb", {}, matrix, {{0.5f, 0.5f}}, "INPUT", "MATRIX");
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find("Transition matrix has wrong size"), std::string::npos) << run.err;
   }
}
