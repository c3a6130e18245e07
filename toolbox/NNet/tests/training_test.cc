/*
 * Drives the trainers directly on small feed-forward networks and checks their effect on the
 * weights, the errors reached and the text they print. A test builds a pattern set, seeds the
 * random generator through the network helper, trains in place inside a stream capture, then
 * compares weights with a snapshot, a hand-computed step or FANN's result. Seeding is global
 * state, so networks meant to start alike must each come through that helper or be copied from one
 * another.
 */
#include <floatfann.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "FFNet.h"
#include "Training.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// Owns the patterns and exposes them as the raw row pointers that the network and the trainers
// take. The pointers refer to the inner vectors' storage, so the set must outlive every use of
// them and its rows must not be resized.
struct PatternSet {
   std::vector<std::vector<float>> in, out;
   std::vector<float *> tin, tout;
   // The loops run over the members, not the parameters, which have been moved from by then.
   PatternSet(std::vector<std::vector<float>> i, std::vector<std::vector<float>> o) : in(std::move(i)), out(std::move(o)) {
      for (auto &p : in) tin.push_back(p.data());
      for (auto &p : out) tout.push_back(p.data());
   }
};

PatternSet xorSet() { return PatternSet({{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0}, {1}, {1}, {0}}); }

// Seeds before constructing, since the constructor's starting weights depend on the random
// generator; the same seed, shape and data give equal networks. Each unit has one weight per input
// plus a bias, so shape 2 4 1 has (2+1)*4 + (4+1)*1 = 17 weights, the number the progress test
// expects.
RCPtr<FFNet> makeNet(PatternSet &set, std::vector<int> shape, std::vector<std::string> names, unsigned seed = 1) {
   std::srand(seed);
   Vector<int> topo;
   topo.assign(shape.begin(), shape.end());
   Vector<std::string> functions;
   functions.assign(names.begin(), names.end());
   return RCPtr<FFNet>(new FFNet(topo, functions, set.tin, set.tout));
}

RCPtr<FFNet> xorNet(PatternSet &set) { return makeNet(set, {2, 4, 1}, {"tansig", "sigmoid"}); }

// Returns a copy, so a snapshot taken before training keeps its values when the network's own
// weights change.
std::vector<float> weightVector(FFNet &net) { return {net.getWeights(), net.getWeights() + net.getNbWeights()}; }

// Error of the network's current weights per pattern and per output. calcGradient adds up the
// error over the whole set, so for XOR the sum is divided by 4 and then by 1. The gradient is
// computed along the way and dropped. The set must not be empty.
double meanError(FFNet &net, PatternSet &set) {
   Array<double> g(net.getNbWeights());
   Array<float> w(net.getNbWeights());
   std::copy(net.getWeights(), net.getWeights() + net.getNbWeights(), w.begin());
   double e = 0;
   net.calcGradient(set.tin, set.tout, w, g, e);
   return e / set.tin.size() / net.getNbOutputs();
}

// Counts occurrences of a piece of text anywhere, so a tail such as a tab, 4 and newline counts
// the progress lines that end that way.
int countLines(const std::string &text, const std::string &line) {
   int n = 0;
   for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
   return n;
}

// Runs f with both standard streams captured.
template <class F>
std::pair<std::string, std::string> captured(F &&f) {
   // An exception must not leave f: the captures would stay open and the next one could not start.
   // Calls expected to throw are therefore wrapped in thrownText inside f.
   testing::internal::CaptureStdout();
   testing::internal::CaptureStderr();
   f();
   std::string err = testing::internal::GetCapturedStderr();
   return {testing::internal::GetCapturedStdout(), err};
}

}  // namespace

// Both networks come from the same seed, so the two methods start from identical weights.
TEST(TrainingTest, XorLearnedBySignModeAndScaledConjugateGradient) {
   PatternSet set = xorSet();
   RCPtr<FFNet> rprop = xorNet(set), scg = xorNet(set);
   captured([&] {
      TrainingDeltaBarDelta::train(rprop.get(), set.tin, set.tout, 300, 0.05f, 1.2f, 0.5f, 1, true);
      TrainingSCG::train(scg.get(), set.tin, set.tout, 300, 1e-4f, 1e-6f);
   });
   EXPECT_LT(meanError(*rprop, set), 0.01);
   EXPECT_LT(meanError(*scg, set), 0.01);
}

TEST(TrainingTest, ProgressLinesAndTheirStreams) {
   PatternSet set = xorSet();
   RCPtr<FFNet> net = xorNet(set);
   // Must be measured before training: the first progress line reports the error of the starting
   // weights, and the check below formats this value with the same default stream precision.
   const double start = meanError(*net, set);
   auto [out, err] = captured([&] { TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, 5, 0.5f, 1.2f, 0.5f, 1, false); });
   EXPECT_EQ(countLines(out, "\t4\n"), 5);
   std::ostringstream first;
   first << start << "\t4\n";
   EXPECT_EQ(out.rfind(first.str(), 0), 0u) << out;
   EXPECT_EQ(err.rfind("training\nfound 17 weights\n", 0), 0u) << err;
   // "backing off" with its newline is 12 characters, so the length check proves that nothing but
   // the 26-character header and such lines was printed. Two of them would give 26 + 24 = 50.
   EXPECT_EQ(err.size(), std::string("training\nfound 17 weights\n").size() + 12 * countLines(err, "backing off\n"));

   // Training goes on from the weights the previous method left; only the messages matter here.
   auto [qout, qerr] = captured([&] { TrainingQProp::train(net.get(), set.tin, set.tout, 3, 0.1f); });
   EXPECT_EQ(qerr, "WARNING: This implementation of Quickprop doesn't work yet!\nfound 17 weights\n");
   EXPECT_EQ(countLines(qout, "\t4\n"), 3);

   auto [sout, serr] = captured([&] { TrainingSCG::train(net.get(), set.tin, set.tout, 4, 1e-4f, 1e-6f); });
   EXPECT_EQ(serr.rfind("WARNING: This is still experimental\nfound 17 weights\n", 0), 0u) << serr;
   // A limit of 4 allows at most 3 progress lines, in keeping with a limit of 1 taking no step at
   // all.
   EXPECT_LE(countLines(sout, "\t\n"), 3);
}

// Zero or negative epochs, an empty set and a step limit of one leave the
// weights as they were and print no progress.
TEST(TrainingTest, NothingToDoLeavesTheWeights) {
   PatternSet set = xorSet();
   RCPtr<FFNet> net = xorNet(set);
   const std::vector<float> before = weightVector(*net);
   std::vector<float *> none;
   std::vector<std::vector<float>> ones(4, std::vector<float>(1, 1.0f));
   std::vector<float *> tweight;
   for (auto &w : ones) tweight.push_back(w.data());
   for (int epochs : {0, -3}) {
      auto [out, err] = captured([&] {
         TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, epochs, 0.1f, 1.2f, 0.5f, 1, false);
         TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, epochs, 0.1f, 1.2f, 0.5f, 3, true);
         TrainingWeightDeltaBarDelta::train(net.get(), set.tin, set.tout, tweight, epochs, 0.1f, 1.2f, 0.5f);
         TrainingQProp::train(net.get(), set.tin, set.tout, epochs, 0.1f);
         TrainingDeltaBarDelta::train(net.get(), none, none, 5, 0.1f, 1.2f, 0.5f, 1, false);
         TrainingQProp::train(net.get(), none, none, 5, 0.1f);
         TrainingSCG::train(net.get(), none, none, 5, 1e-4f, 1e-6f);
         TrainingSCG::train(net.get(), set.tin, set.tout, 1, 1e-4f, 1e-6f);
      });
      EXPECT_EQ(out, "");
      EXPECT_EQ(weightVector(*net), before);
   }
}

// Three epochs are asked for, so the set count alone is the reason to refuse. Only the presence of
// a message is checked, not its wording.
TEST(TrainingTest, FewerThanOneSetIsRefused) {
   PatternSet set = xorSet();
   RCPtr<FFNet> net = xorNet(set);
   for (int sets : {0, -1})
      EXPECT_NE(thrownText([&] { TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, 3, 0.1f, 1.2f, 0.5f, sets, false); }),
                "");
}

// Retries that can never succeed end: a decrease that does not shrink the
// rates, errors that are not numbers in every method; the epoch methods then
// fail and leave the weights as they were.
TEST(TrainingTest, HopelessRetriesEnd) {
   PatternSet set = xorSet();
   RCPtr<FFNet> net = xorNet(set);
   // Returning is the whole check here. A decrease of 1 keeps the huge rate and 2 doubles it, so
   // backing off never reaches a smaller step; one and two sets are both tried.
   captured([&] {
      for (float decrease : {1.0f, 2.0f}) {
         TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, 3, 1e6f, 1.2f, decrease, 1, false);
         TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, 3, 1e6f, 1.2f, decrease, 2, false);
      }
   });
   // One target that is not a number spoils the summed error for any weights, so no step can ever
   // be accepted.
   PatternSet bad({{0, 0}, {1, 1}}, {{std::numeric_limits<float>::quiet_NaN()}, {1}});
   // Built from the good XOR set, so that the bad target is met only in training; both sets have
   // two inputs and one output.
   RCPtr<FFNet> nanNet = makeNet(set, {2, 4, 1}, {"tansig", "sigmoid"});
   const std::vector<float> before = weightVector(*nanNet);
   std::string dbd, qprop;
   auto [out, err] = captured([&] {
      dbd = thrownText([&] { TrainingDeltaBarDelta::train(nanNet.get(), bad.tin, bad.tout, 3, 0.1f, 1.2f, 0.5f, 1, false); });
      qprop = thrownText([&] { TrainingQProp::train(nanNet.get(), bad.tin, bad.tout, 3, 0.1f); });
      // Unlike the two epoch methods, this one must return without throwing, and long before its
      // million steps.
      TrainingSCG::train(nanNet.get(), bad.tin, bad.tout, 1000000, 1e-4f, 1e-6f);
   });
   EXPECT_NE(dbd.find("Delta-bar-delta found no step whose error is a number"), std::string::npos) << dbd;
   EXPECT_NE(qprop.find("QuickProp found no step whose error is a number"), std::string::npos) << qprop;
   EXPECT_EQ(countLines(out, "\t2\n"), 0);
   EXPECT_EQ(weightVector(*nanNet), before);
}

// In sign mode every weight moves by exactly its rate against the sign of
// its gradient; QuickProp's first epoch is a plain gradient step.
TEST(TrainingTest, FirstStepOfSignModeAndQuickProp) {
   PatternSet set = xorSet();
   RCPtr<FFNet> net = xorNet(set);
   const int W = net->getNbWeights();
   const std::vector<float> w0 = weightVector(*net);
   Array<double> g(W);
   Array<float> w(W);
   std::copy(w0.begin(), w0.end(), w.begin());
   double e = 0;
   net->calcGradient(set.tin, set.tout, w, g, e);

   // Copies of the untrained network, so both methods start from exactly the weights at which g
   // was computed.
   RCPtr<FFNet> sign(new FFNet(*net)), qprop(new FFNet(*net));
   captured([&] {
      TrainingDeltaBarDelta::train(sign.get(), set.tin, set.tout, 1, 1e-3f, 1.2f, 0.5f, 1, true);
      TrainingQProp::train(qprop.get(), set.tin, set.tout, 1, 1e-3f);
   });
   for (int i = 0; i < W; i++) {
      const double s = g[i] > 0 ? 1 : (g[i] < 0 ? -1 : 0);
      // The comparison is exact, so the expected value is computed in double and rounded to float
      // once. With weight 0.5 and gradient -0.2, sign mode gives 0.501 and QuickProp 0.5002. A
      // zero gradient leaves the weight alone.
      EXPECT_EQ(sign->getWeights()[i], static_cast<float>(w0[i] - s * 1e-3f)) << i;
      EXPECT_EQ(qprop->getWeights()[i], static_cast<float>(w0[i] - 1e-3f * g[i])) << i;
   }
}

// One batch epoch of delta-bar-delta is FANN's batch step from the same
// weights: linear units (steepness 1) and FANN's linear error function give
// both the same gradient, and FANN divides its learning rate by the number of
// patterns as the step factor does. Both keep each neuron's input weights
// followed by its bias.
TEST(TrainingTest, FirstEpochMatchesFannBatchStep) {
   PatternSet set({{0.5f, -1}, {1, 0.25f}, {-0.5f, 2}, {0.75f, 0.5f}, {-1, -0.25f}},
                  {{0.2f}, {-0.4f}, {0.9f}, {0.1f}, {-0.3f}});
   RCPtr<FFNet> net = makeNet(set, {2, 3, 1}, {"lin", "lin"}, 7);
   const float rate = 0.05f;
   // The first argument is the number of layers, the rest are their sizes.
   struct fann *ann = fann_create_standard(3, 2, 3, 1);
   fann_set_activation_function_hidden(ann, FANN_LINEAR);
   fann_set_activation_function_output(ann, FANN_LINEAR);
   fann_set_activation_steepness_hidden(ann, 1.0f);
   fann_set_activation_steepness_output(ann, 1.0f);
   fann_set_train_error_function(ann, FANN_ERRORFUNC_LINEAR);
   fann_set_training_algorithm(ann, FANN_TRAIN_BATCH);
   fann_set_learning_rate(ann, rate);
   // Both must have (2+1)*3 + (3+1)*1 = 13 weights, biases included, before one array is copied
   // over the other.
   ASSERT_EQ(ann->total_connections, static_cast<unsigned>(net->getNbWeights()));
   std::copy(net->getWeights(), net->getWeights() + net->getNbWeights(), ann->weights);
   struct fann_train_data *data = fann_create_train(5, 2, 1);
   for (unsigned p = 0; p < 5; p++) {
      std::copy(set.in[p].begin(), set.in[p].end(), data->input[p]);
      data->output[p][0] = set.out[p][0];
   }
   fann_train_epoch(ann, data);
   auto [out, err] = captured([&] { TrainingDeltaBarDelta::train(net.get(), set.tin, set.tout, 1, rate, 1.2f, 0.5f, 1, false); });
   // A backed-off epoch would have used a smaller rate than FANN's, and the weights could not be
   // compared.
   EXPECT_EQ(countLines(err, "backing off\n"), 0);
   // A small tolerance is needed because the two libraries may round their sums differently.
   for (int i = 0; i < net->getNbWeights(); i++) EXPECT_NEAR(net->getWeights()[i], ann->weights[i], 1e-6f) << i;
   fann_destroy_train(data);
   fann_destroy(ann);
}

// Mini-batches, in both modes, lower the error and depend only on the seed.
TEST(TrainingTest, MiniBatchesLowerTheErrorReproducibly) {
   PatternSet set = xorSet();
   for (bool sign : {false, true}) {
      RCPtr<FFNet> first = xorNet(set), second = xorNet(set);
      const double start = meanError(*first, set);
      auto [out, err] = captured([&] {
         // Seeded again before each run because mini-batch training draws on the random generator.
         // This has to follow the creation of both networks, which reseeds it.
         std::srand(9);
         TrainingDeltaBarDelta::train(first.get(), set.tin, set.tout, 30, 0.05f, 1.1f, 0.5f, 2, sign);
         std::srand(9);
         TrainingDeltaBarDelta::train(second.get(), set.tin, set.tout, 30, 0.05f, 1.1f, 0.5f, 2, sign);
      });
      // One progress line for each set in each epoch: 30 * 2 = 60.
      EXPECT_EQ(countLines(out, "\t4\n"), 60);
      EXPECT_LT(meanError(*first, set), start) << sign;
      EXPECT_EQ(weightVector(*first), weightVector(*second));
   }
}
