/*
 * Checks back-propagation first on one linear neuron whose numbers can be worked out by hand, then
 * against a separate Python computation, and finally on a network with millions of weights. The
 * single-pattern calls learn and weightedLearn add to the arrays they are given and yield target
 * minus output times input. The list call calcGradient starts from zero, sums over the patterns
 * and returns the opposite sign.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FFNet.h"
#include "nvtest.h"
#include "python_reference.h"

using namespace NV;
using namespace NV::test;

namespace {

// One linear neuron: input weight 2, bias 1.
RCPtr<FFNet> linearNeuron() {
   return RCPtr<FFNet>(parse(
       "<FFNet <topo <Vector<int> 1 1 > > <layers <Vector<RCPtr<FFLayer>>"
       " <FFLayer <nbNeurons 1> <nbInputs 1> <funcType lin > <weights 2 1 > > > > >"));
}

// calcGradient takes the weights as an argument, so the tests pass it a copy of the network's own.
Array<float> weightsOf(FFNet &net) {
   Array<float> w(net.getNbWeights());
   std::copy(net.getWeights(), net.getWeights() + net.getNbWeights(), w.begin());
   return w;
}

}  // namespace

// The worked example: output 7 for input 3 and target 10.
TEST(GradientTest, OneLinearNeuron) {
   RCPtr<FFNet> net = linearNeuron();
   float input = 3, target = 10, output = 0, weight = 0.5f;
   double gradient[2] = {0, 0}, error = 0;
   // The output is 2 * 3 + 1 = 7, which misses the target by 3. The input weight gets 3 * 3 = 9,
   // the bias 3 * 1 = 3, and the error is 3 squared.
   net->learn(&input, &target, gradient, &error, &output);
   EXPECT_EQ(output, 7);
   EXPECT_EQ(gradient[0], 9);
   EXPECT_EQ(gradient[1], 3);
   EXPECT_EQ(error, 9);

   double weighted[2] = {0, 0}, werror = 0;
   // The pattern weight 0.5 scales the gradient and the error once each: 9 becomes 4.5 and 3
   // becomes 1.5. The output pointer may be null.
   net->weightedLearn(&input, &target, &weight, weighted, &werror, nullptr);
   EXPECT_EQ(weighted[0], 4.5);
   EXPECT_EQ(weighted[1], 1.5);
   EXPECT_EQ(werror, 4.5);
   weight = 0;
   // A weight of 0 adds nothing, so the earlier sums must survive; a call that overwrote its
   // results would leave 0 here.
   net->weightedLearn(&input, &target, &weight, weighted, &werror, nullptr);
   EXPECT_EQ(weighted[0], 4.5);
   EXPECT_EQ(werror, 4.5);

   struct Case {
      std::size_t copies;
      double g0, g1, error;
   } cases[] = {{1, -9, -3, 9}, {2, -18, -6, 18}, {0, 0, 0, 0}};
   for (const Case &c : cases) {
      std::vector<float *> tin(c.copies, &input), tout(c.copies, &target);
      // The values 99 and -1 are there to be replaced: calcGradient has to reset its results
      // itself, also for empty lists, where it gives zeros. Two copies of the pattern double the
      // sums, so nothing is averaged.
      Array<double> g(2, 99.0);
      double e = -1;
      net->calcGradient(tin, tout, weightsOf(*net), g, e);
      EXPECT_EQ(g[0], c.g0);
      EXPECT_EQ(g[1], c.g1);
      EXPECT_EQ(e, c.error);
      EXPECT_EQ(net->totalError(tin, tout), static_cast<float>(c.error));
   }
}

TEST(GradientTest, MisfitListsAndArraysAreRefused) {
   RCPtr<FFNet> net = linearNeuron();
   float value = 1;
   std::vector<float *> one{&value}, two{&value, &value};
   Array<double> g(2);
   double e = 0;
   // One pattern is paired with a longer list and with an empty one. The empty list is allocated
   // here and deleted at the end of its round, while two is a local and must not be.
   for (auto *tout : {&two, new std::vector<float *>()}) {
      EXPECT_NE(thrownMessage([&] { net->calcGradient(one, *tout, weightsOf(*net), g, e); }).find("different lengths"),
                std::string::npos);
      if (tout != &two) delete tout;
   }
   EXPECT_NE(thrownMessage([&] { net->weightedCalcGradient(one, one, two, weightsOf(*net), g, e); }).find("different lengths"),
             std::string::npos);
   // The network has 2 weights, so an array of 1 is too short, be it the gradient or the weights.
   Array<double> shortGradient(1);
   EXPECT_NE(thrownMessage([&] { net->calcGradient(one, one, weightsOf(*net), shortGradient, e); }).find("shorter"),
             std::string::npos);
   EXPECT_NE(thrownMessage([&] { net->calcGradient(one, one, Array<float>(1), g, e); }).find("shorter"), std::string::npos);
}

// Forward pass and gradient against numpy (exact activations, float64,
// gradient by central differences) on a network with a hidden layer.
TEST(GradientTest, MatchesAnIndependentComputation) {
   for (const char *out : {"lin", "sigmoid"}) {
      const std::string functions = std::string("tansig,") + out;
      Vector<int> topo;
      topo.assign({3, 5, 2});
      Vector<std::string> names;
      names.assign({"tansig", out});
      FFNet net(topo, names);
      // A fixed seed gives both rounds the same weights and patterns; only the output activation
      // differs.
      std::mt19937 gen(11);
      std::normal_distribution<float> normal(0, 0.7f);
      std::vector<float> w(net.getNbWeights()), inputs(7 * 3), targets(7 * 2);
      for (float &x : w) x = normal(gen);
      for (float &x : inputs) x = normal(gen);
      for (float &x : targets) x = normal(gen) * 0.3f + 0.5f;
      net.setWeights(w.data());

      std::vector<float *> tin, tout;
      for (int p = 0; p < 7; p++) {
         // These pointers lead into inputs and targets, which must not grow from here on.
         tin.push_back(&inputs[p * 3]);
         tout.push_back(&targets[p * 2]);
      }
      Array<double> gradient(net.getNbWeights());
      double error = 0;
      net.calcGradient(tin, tout, weightsOf(net), gradient, error);

      // The process id and the activation name keep the files of parallel runs and of the two
      // rounds apart.
      const std::string dir = testing::TempDir() + "nnet_ref_" + std::to_string(getpid()) + "_" + out;
      std::filesystem::create_directories(dir);
      writeArray(dir + "/w", w);
      writeArray(dir + "/x", inputs);
      writeArray(dir + "/t", targets);
      // A fatal failure inside a helper only leaves that helper; this wrapper ends the test too,
      // before missing results are read.
      ASSERT_NO_FATAL_FAILURE(runCommand(pythonCommand(
          "reference.py", "3,5,2 " + functions + " " + dir + "/w " + dir + "/x " + dir + "/t " + dir + "/out")));
      const std::vector<double> ref = readArray<double>(dir + "/out");
      std::filesystem::remove_all(dir);
      // The reference holds 7 * 2 = 14 outputs, then the error at index 14, then one gradient
      // entry per weight from index 15.
      ASSERT_EQ(ref.size(), 7 * 2 + 1 + w.size());

      std::vector<float> values(net.getNbNeurons());
      for (int p = 0; p < 7; p++) {
         const float *o = net.calc(tin[p], values.data(), nullptr);
         for (int i = 0; i < 2; i++) EXPECT_NEAR(o[i], ref[p * 2 + i], 1e-5) << out << " pattern " << p;
      }
      EXPECT_NEAR(error, ref[14], 1e-5 * ref[14]) << out;
      // Each entry may be off by a thousandth of its size. Entries below 1% of the largest would
      // make that bound too tight, so they are judged as if they had that 1%.
      double largest = 0;
      for (std::size_t i = 0; i < w.size(); i++) largest = std::max(largest, std::fabs(ref[15 + i]));
      for (std::size_t i = 0; i < w.size(); i++)
         EXPECT_NEAR(gradient[i], ref[15 + i], 1e-3 * std::max(std::fabs(ref[15 + i]), 1e-2 * largest))
             << out << " weight " << i;
      // The network's own weights are as they were.
      EXPECT_TRUE(std::equal(w.begin(), w.end(), net.getWeights()));
   }
}

// Scratch space for back-propagation is not on the stack: a network whose
// weights alone would fill the usual 8 MB stack still gets its gradient.
TEST(GradientTest, LargeNetworks) {
   Vector<int> topo;
   // 1500 * 1501 + 2 * 1501 = 2254502 weights, about 9 MB as floats.
   topo.assign({1500, 1500, 2});
   Vector<std::string> names;
   names.assign({"sigmoid", "lin"});
   FFNet net(topo, names);
   Array<float> w(net.getNbWeights(), 0.0f);
   std::vector<float> input(1500, 1.0f), target{1, 2};
   std::vector<float *> tin{input.data()}, tout{target.data()};
   Array<double> gradient(net.getNbWeights());
   double error = 0;
   net.calcGradient(tin, tout, w, gradient, error);
   // With all weights at 0 both linear outputs are 0, so the error is 1 * 1 + 2 * 2 = 5. The last
   // weight is the bias of the second output, whose gradient is -(2 - 0) = -2.
   EXPECT_EQ(error, 5);
   EXPECT_EQ(gradient[net.getNbWeights() - 1], -2);
}
