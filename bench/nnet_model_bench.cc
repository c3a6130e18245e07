// Forward and gradient passes of a 39-128-10 network over 100,000 patterns,
// the toolbox's FFNet beside FANN doing the same work in the same run.

#include <benchmark/benchmark.h>
#include <floatfann.h>

#include <random>
#include <vector>

#include "FFNet.h"

namespace {

using namespace NV;

// Feeds one fixed set of random patterns to both libraries, so their rows can be compared. The
// patterns lie in flat arrays with a pointer to each; the toolbox's network is built from them,
// FANN's from the layer sizes alone. Each iteration goes through the whole set, and the item
// counts make the rates patterns per second.
constexpr int nIn = 39, nHidden = 128, nOut = 10, nPatterns = 100000;

struct Data {
   std::vector<float> inputs, targets;
   // These point into the two vectors above, which must not be resized afterwards; a copied Data
   // would still point into the original.
   std::vector<float *> tin, tout;
   Data() : inputs(nPatterns * nIn), targets(nPatterns * nOut) {
      std::mt19937 gen(1);
      std::normal_distribution<float> normal;
      // The default range is [0, 1), which suits the sigmoid output layer.
      std::uniform_real_distribution<float> uniform;
      for (float &x : inputs) x = normal(gen);
      for (float &x : targets) x = uniform(gen);
      for (int p = 0; p < nPatterns; p++) {
         // Pattern p starts at p * 39, so pattern 2 begins at inputs[78].
         tin.push_back(&inputs[p * nIn]);
         tout.push_back(&targets[p * nOut]);
      }
   }
};

Data &data() {
   static Data d;
   return d;
}

FFNet makeNet() {
   Vector<int> topo;
   topo.assign({nIn, nHidden, nOut});
   // One function per layer after the input: tansig for the 128 hidden neurons, sigmoid for the 10
   // outputs.
   Vector<std::string> functions;
   functions.assign({"tansig", "sigmoid"});
   // Makes any rand() draws during construction the same in every run.
   srand(1);
   return FFNet(topo, functions, data().tin, data().tout);
}

// The same shape and activations: FANN's symmetric sigmoid is tanh(s·x) and
// its sigmoid 1/(1 + exp(-2s·x)), so the steepnesses are 1 and 0.5.
struct fann *makeFann() {
   struct fann *ann = fann_create_standard(3, nIn, nHidden, nOut);
   fann_set_activation_function_hidden(ann, FANN_SIGMOID_SYMMETRIC);
   fann_set_activation_function_output(ann, FANN_SIGMOID);
   fann_set_activation_steepness_hidden(ann, 1.0f);
   fann_set_activation_steepness_output(ann, 0.5f);
   // FANN's default, RPROP, adapts its own step sizes, so a learning rate of 0 would not hold the
   // weights still; plain batch training scales its update by that rate.
   fann_set_training_algorithm(ann, FANN_TRAIN_BATCH);
   fann_set_learning_rate(ann, 0.0f);
   return ann;
}

void BM_FFNetForward(benchmark::State &state) {
   FFNet net = makeNet();
   // One slot per neuron, allocated once and overwritten by each call, so the loop does not time
   // an allocation.
   std::vector<float> values(net.getNbNeurons());
   for (auto _ : state)
      for (float *input : data().tin) benchmark::DoNotOptimize(net.calc(input, values.data(), nullptr));
   state.SetItemsProcessed(state.iterations() * nPatterns);
}

void BM_FannForward(benchmark::State &state) {
   struct fann *ann = makeFann();
   for (auto _ : state)
      for (float *input : data().tin) benchmark::DoNotOptimize(fann_run(ann, input));
   state.SetItemsProcessed(state.iterations() * nPatterns);
   fann_destroy(ann);
}

void BM_FFNetGradient(benchmark::State &state) {
   FFNet net = makeNet();
   Array<float> w(net.getNbWeights());
   std::copy(net.getWeights(), net.getWeights() + net.getNbWeights(), w.begin());
   Array<double> gradient(net.getNbWeights());
   double error = 0;
   for (auto _ : state) {
      net.calcGradient(data().tin, data().tout, w, gradient, error);
      benchmark::DoNotOptimize(gradient.data());
   }
   state.SetItemsProcessed(state.iterations() * nPatterns);
}

// A batch epoch with rate 0: forward pass, error, back-propagation and slope
// sums for every pattern, weights unchanged.
void BM_FannGradient(benchmark::State &state) {
   struct fann *ann = makeFann();
   // FANN allocates its own pattern arrays, so the shared data is copied in before timing starts
   // and freed separately from the network.
   struct fann_train_data *train = fann_create_train(nPatterns, nIn, nOut);
   for (int p = 0; p < nPatterns; p++) {
      std::copy(data().tin[p], data().tin[p] + nIn, train->input[p]);
      std::copy(data().tout[p], data().tout[p] + nOut, train->output[p]);
   }
   for (auto _ : state) benchmark::DoNotOptimize(fann_train_epoch(ann, train));
   state.SetItemsProcessed(state.iterations() * nPatterns);
   fann_destroy_train(train);
   fann_destroy(ann);
}

BENCHMARK(BM_FFNetForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FannForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFNetGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FannGradient)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
