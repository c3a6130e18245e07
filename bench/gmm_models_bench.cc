// Mixture work at speech-feature sizes: scoring 100,000 frames of 39 floats
// against 64 diagonal Gaussians, and one k-means re-estimation pass over
// them, single thread. scikit-learn does the same work on the same data in
// the same run (gmm_sklearn.py), as the figure to keep up with.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "clustered_frames.h"
#include "gmm.h"
#include "python_comparison.h"

namespace {

constexpr int kFrames = 100000, kDim = 39, kGaussians = 64;

// Frames around 64 random centres of random spreads, uniform in [0.5, 3].
const NV::test::ClusteredFrames &data() {
   static const NV::test::ClusteredFrames d = NV::test::clusteredFrames(kFrames, kDim, kGaussians, {10, 0.5f, 3.0f});
   return d;
}

// The starting mixture: every 64th frame from frame k on makes Gaussian k,
// the same split that gmm_sklearn.py starts from.
NV::RCPtr<NV::GMM> mixture() {
   NV::RCPtr<NV::GMM> gmm(new NV::GMM(kGaussians, kDim, NV::NewDiagonalCovariance));
   for (int f = 0; f < kFrames; f++) gmm->accum_to_gaussian(f % kGaussians, data().pointers[f]);
   gmm->to_real();
   return gmm;
}

// The list of frames at once, as a node scoring a data set does.
void BM_Score(benchmark::State &state) {
   const NV::RCPtr<NV::GMM> gmm = mixture();
   for (auto _ : state) {
      const std::vector<NV::Score> scores = gmm->score(data().pointers);
      benchmark::DoNotOptimize(scores.data());
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Score)->Unit(benchmark::kMillisecond);

// One frame at a time, as the scoring node does.
void BM_ScoreEachFrame(benchmark::State &state) {
   const NV::RCPtr<NV::GMM> gmm = mixture();
   for (auto _ : state) {
      float sum = 0;
      for (float *x : data().pointers) sum += gmm->score(x).score;
      benchmark::DoNotOptimize(sum);
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ScoreEachFrame)->Unit(benchmark::kMillisecond);

// The nearest-mean search of a k-means pass alone.
void BM_NearestMean(benchmark::State &state) {
   const NV::RCPtr<NV::GMM> gmm = mixture();
   for (auto _ : state) {
      const std::vector<NV::Score> nearest = gmm->minDistance(data().pointers);
      benchmark::DoNotOptimize(nearest.data());
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_NearestMean)->Unit(benchmark::kMillisecond);

void BM_KMeansPass(benchmark::State &state) {
   for (auto _ : state) {
      state.PauseTiming();
      NV::RCPtr<NV::GMM> gmm = mixture();
      state.ResumeTiming();
      gmm->kmeans2(data().pointers, gmm.get());
      benchmark::DoNotOptimize(gmm->getApriori(0));
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_KMeansPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
   benchmark::Initialize(&argc, argv);
   // scikit-learn on the same frames and starting mixture.
   runPythonComparison("gmm_sklearn.py", data().frames, std::to_string(kDim) + " " + std::to_string(kGaussians));
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   return 0;
}
