// Transition frequencies and forward filtering against numpy.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "markov.h"
#include "python_reference.h"

using namespace NV;
using namespace NV::test;

// Checks every entry against numpy, NaN included. Where numpy gives NaN the code must too, and
// where it gives a number a NaN from the code fails EXPECT_NEAR.
TEST(Markov, TransitionFrequenciesMatchCountsInNumpy) {
   constexpr std::size_t n = 5;
   std::mt19937 gen(7);
   // State 4 never occurs and state 3 only last: their columns are 0 / 0.
   std::uniform_int_distribution<int> pick(0, 2);
   std::vector<int> states(400);
   for (int &s : states) s = pick(gen);
   // Overwriting the last label means state 3 is entered once and not left, so no transition
   // counts towards its column's total.
   states.back() = 3;
   const std::vector<float> labels(states.begin(), states.end());
   const std::vector<double> expected = pythonReference("transitions", {std::to_string(n)}, labels, "markov_reference.py");
   const std::vector<float> got = transitionFrequencies(states, n, 0);
   ASSERT_EQ(got.size(), expected.size());
   for (std::size_t k = 0; k < got.size(); k++) {
      if (std::isnan(expected[k])) EXPECT_TRUE(std::isnan(got[k])) << k;
      else EXPECT_NEAR(got[k], expected[k], 1e-6) << k;
   }
   // The threshold lifts every entry below it, NaN aside.
   const std::vector<float> lifted = transitionFrequencies(states, n, 0.3f);
   // NaN entries are skipped because NaN compares unequal even to itself. The others must equal
   // the plain maximum exactly, so a lifted column is not rescaled to sum to one.
   for (std::size_t k = 0; k < lifted.size(); k++)
      if (!std::isnan(got[k])) EXPECT_EQ(lifted[k], std::max(got[k], 0.3f)) << k;
}

TEST(Markov, ForwardFilteringMatchesNumpy) {
   constexpr std::size_t n = 4, frames = 50;
   std::mt19937 gen(11);
   std::uniform_real_distribution<float> unit(0.05f, 1.0f);
   // Columns sum to one: entry (i, j) is the chance of i after j.
   std::vector<float> matrix(n * n);
   for (std::size_t j = 0; j < n; j++) {
      float sum = 0;
      for (std::size_t i = 0; i < n; i++) sum += matrix[i * n + j] = unit(gen);
      // A second pass is needed because sum is complete only after the whole column is drawn. Four
      // draws of at least 0.05 keep it at 0.2 or more.
      for (std::size_t i = 0; i < n; i++) matrix[i * n + j] /= sum;
   }
   std::vector<float> likelihoods(frames * n);
   for (float &x : likelihoods) x = unit(gen);
   // The script gets one flat list, the 16 matrix entries followed by 50 x 4 likelihoods.
   std::vector<float> input = matrix;
   input.insert(input.end(), likelihoods.begin(), likelihoods.end());
   const std::vector<double> expected = pythonReference("filter", {std::to_string(n)}, input, "markov_reference.py");
   ASSERT_EQ(expected.size(), frames * n);

   std::vector<float> probs(frames * n);
   // Frames must run in ascending order, since each reads the row the one before it wrote. Frame 0
   // has no predecessor and passes null.
   for (std::size_t f = 0; f < frames; f++)
      filterStates(f ? &probs[(f - 1) * n] : nullptr, matrix.data(), &likelihoods[f * n], n, &probs[f * n]);
   for (std::size_t k = 0; k < probs.size(); k++) EXPECT_NEAR(probs[k], expected[k], 1e-5) << k;
}

// Zero likelihoods would wipe out every state; instead each comes out at 0.1. The three sum to
// 0.3, so the floor is applied without normalising afterwards.
TEST(Markov, FilteringAFrameNoStateExplainsKeepsEveryStatePossible) {
   const std::vector<float> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
   const std::vector<float> previous = {1, 0, 0}, nothing = {0, 0, 0};
   std::vector<float> out(3);
   filterStates(previous.data(), identity.data(), nothing.data(), 3, out.data());
   for (float p : out) EXPECT_NEAR(p, 0.1f, 1e-6);
}
