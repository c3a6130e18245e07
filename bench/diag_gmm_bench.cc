// Packed diagonal mixtures at speech-feature sizes: scoring 100,000 frames of
// 39 floats against 64 components, and one training pass (smoothing,
// expectation, maximisation) over them, single thread. scikit-learn's
// diagonal GaussianMixture does the same on the same data in the same run
// (diag_gmm_sklearn.py, one thread), as the figure to keep up with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DiagGMM.h"
#include "clustered_frames.h"
#include "python_comparison.h"

namespace {

constexpr int kFrames = 100000, kDim = 39, kGauss = 64;

// Frames around 64 random centres; the components start at the first 64.
const NV::test::ClusteredFrames &data() {
   static const NV::test::ClusteredFrames d = NV::test::clusteredFrames(kFrames, kDim, kGauss);
   return d;
}

// Means at the first 64 frames, unit variances, equal weights.
NV::DiagGMMTrainer startingState() {
   NV::DiagGMMTrainer t(kDim, kGauss);
   for (int k = 0; k < kGauss; k++) {
      for (int d = 0; d < kDim; d++) {
         t.mean[t.at(k, d)] = data().frames[k * kDim + d];
         t.var[t.at(k, d)] = 1;
      }
      t.norm[k] = 1;
      t.weight[k] = 1.0f / kGauss;
   }
   return t;
}

NV::DiagGMM packedMixture() {
   NV::DiagGMM gmm;
   gmm.allocate(kDim, kGauss);
   const float constant = static_cast<float>(std::log(1.0 / kGauss));
   for (int k = 0; k < kGauss; k++) {
      for (int d = 0; d < kDim; d++) {
         gmm.meanRow(k)[d] = data().frames[k * kDim + d];
         gmm.weightRow(k)[d] = -0.5f;
      }
      gmm.weightRow(k)[kDim] = constant;
   }
   return gmm;
}

void BM_Score(benchmark::State &state) {
   const NV::DiagGMM gmm = packedMixture();
   for (auto _ : state) {
      float sum = 0;
      for (const float *x : data().pointers) sum += gmm.score(x);
      benchmark::DoNotOptimize(sum);
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Score)->Unit(benchmark::kMillisecond);

void BM_TrainingPass(benchmark::State &state) {
   std::ostringstream log;
   for (auto _ : state) {
      state.PauseTiming();
      NV::DiagGMMTrainer t = startingState();
      state.ResumeTiming();
      t.smooth(kGauss);
      t.expectation(data().pointers, kGauss, log);
      t.maximise(kGauss);
      benchmark::DoNotOptimize(t.mean.data());
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_TrainingPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
   benchmark::Initialize(&argc, argv);
   // scikit-learn on the same frames, one thread.
   runPythonComparison("diag_gmm_sklearn.py", data().frames, std::to_string(kDim) + " " + std::to_string(kGauss));
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   return 0;
}
