// Codebook work at speech-feature sizes: classifying 100,000 frames of 39
// floats against 256 codewords, and one Lloyd pass over them, single thread.
// scikit-learn's k-means does the same on the same data in the same run
// (vq_sklearn.py), as the figure to keep up with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "clustered_frames.h"
#include "kmeans.h"
#include "python_comparison.h"

namespace {

constexpr int kFrames = 100000, kDim = 39, kMeans = 256;

struct Data {
   NV::test::ClusteredFrames clustered;
   std::string codebookText;
};

// Frames around 256 random centres; the codebook starts at the first 256 frames.
const Data &data() {
   static const Data d = [] {
      Data made{NV::test::clusteredFrames(kFrames, kDim, kMeans), {}};
      const std::vector<float> &frames = made.clustered.frames;
      made.codebookText = "<KMeans <length 39> <means <Vector";
      char number[32];
      for (int i = 0; i < kMeans; i++) {
         made.codebookText += " <Vector";
         for (int j = 0; j < kDim; j++) {
            std::snprintf(number, sizeof number, " %.9g", frames[i * kDim + j]);
            made.codebookText += number;
         }
         made.codebookText += " >";
      }
      made.codebookText += " > > >";
      return made;
   }();
   return d;
}

NV::KMeans codebook() {
   std::istringstream in(data().codebookText);
   NV::KMeans vq;
   in >> vq;
   return vq;
}

void BM_Classify(benchmark::State &state) {
   const NV::KMeans vq = codebook();
   for (auto _ : state) {
      const std::vector<int> classes = vq.classify(data().clustered.pointers);
      benchmark::DoNotOptimize(classes.data());
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Classify)->Unit(benchmark::kMillisecond);

// One frame at a time, as a node classifies.
void BM_ClassifyEachFrame(benchmark::State &state) {
   const NV::KMeans vq = codebook();
   for (auto _ : state) {
      int sum = 0;
      for (const float *x : data().clustered.pointers) sum += vq.getClassID(x, nullptr);
      benchmark::DoNotOptimize(sum);
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ClassifyEachFrame)->Unit(benchmark::kMillisecond);

void BM_LloydPass(benchmark::State &state) {
   for (auto _ : state) {
      state.PauseTiming();
      NV::KMeans vq = codebook();
      state.ResumeTiming();
      vq.update(data().clustered.pointers);
      benchmark::DoNotOptimize(vq[0].data());
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_LloydPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
   benchmark::Initialize(&argc, argv);
   // scikit-learn on the same frames.
   runPythonComparison("vq_sklearn.py", data().clustered.frames, std::to_string(kDim) + " " + std::to_string(kMeans));
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   return 0;
}
